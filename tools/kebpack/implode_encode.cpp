// The implode encoder.
//
// 1. Matches: hash chains over the window give, for every position, the nearest
//    distance for each match length (a list of lengths rising with the distance).
// 2. Parse: a shortest-path parse over those matches, in exact bits under the current
//    code lengths; repeated with the code lengths that the last parse's own symbol
//    frequencies give, as long as the whole stream gets shorter.
// 3. Farther matches: the nearest distance is the cheapest only while no high part of
//    the distance has a shorter code than a nearer one. Pictures break that (the row
//    above is 320 bytes back); where the code lengths reached could save enough, the
//    matches of the high parts that cost less than a nearer one are searched for, and
//    the parse is refined again over the cheapest match of each length.
// 4. Code lengths: optimal lengths limited to 16 bits (package-merge) over every
//    symbol of the tree, the unused ones included, so that each tree is complete.
//    Several flattenings of the frequencies are tried and the one whose description
//    plus data is shortest wins; symbols of equal frequency trade lengths so that the
//    description's runs grow long.
// 5. End: the decoder stops after the symbol during which it fetches the last stream
//    byte, so the last symbol must start before the last byte. With three trees a
//    short final literal can fail that; the encoder then re-parses the end with the
//    bit position kept modulo 8, or gives the final literal's symbol a longer code,
//    whichever makes the shorter stream.
// 6. The stream is written, and decoded once by ImplodeDecode's own code as a check.
#include "implode_encode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "resources/implode_stream.h"

namespace {

constexpr unsigned kMaxChain = 2048;     // candidates looked at for one position
constexpr unsigned kMaxIterations = 10;  // parses with refined code lengths, each round
constexpr size_t kTailBytes = 4096;      // how far back the end is re-parsed
// Farther, cheaper matches are searched for only where they could save at least one
// bit in this many of the stream: the search takes about as long as the first one,
// and on text, whose distance codes barely ever get shorter with the distance, it
// finds next to nothing.
constexpr uint64_t kWorthSearching = 100;
constexpr uint64_t kNoCost = std::numeric_limits<uint64_t>::max() / 4;

struct Format {
    bool threeTrees = false;
    unsigned lowBits = 6;
    uint32_t window = 4096;
    uint32_t minMatch = 2;
    uint32_t maxMatch = 320;
};

Format FormatFor(uint16_t flags) {
    Format f;
    f.threeTrees = (flags & 0x0004) != 0;
    f.lowBits = (flags & 0x0002) ? 7 : 6;
    f.window = 1u << (f.lowBits + 6);
    f.minMatch = f.threeTrees ? 3 : 2;
    f.maxMatch = f.minMatch + 63 + 255;
    return f;
}

// One symbol of the parse: a literal (length 1, distance 0) or a match.
struct Step {
    uint16_t length;
    uint16_t distance;
};

inline unsigned LengthSymbol(const Format& f, uint32_t length) { return std::min<uint32_t>(length - f.minMatch, 63); }
inline unsigned DistanceSymbol(const Format& f, uint32_t distance) { return (distance - 1) >> f.lowBits; }

struct MatchTable {
    std::vector<uint32_t> first;  // matches of position i: [first[i], first[i + 1])
    std::vector<Step> matches;    // rising in length (see FindMatches, MatchesForCosts)
};

// What a match costs by the high part of its distance (the low bits are raw, so all
// distances of one high part cost the same).
using DistanceCosts = std::array<uint32_t, kImplodeDistanceSymbols>;

uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            uint64_t diff = x ^ y;
            if constexpr (std::endian::native == std::endian::little) {
                return n + static_cast<uint32_t>(std::countr_zero(diff) >> 3);
            } else {
                return n + static_cast<uint32_t>(std::countl_zero(diff) >> 3);
            }
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// The decoder's window starts zero-filled and a match may reach back before the first
// output byte into those zeros, so the search runs over the input with a window's worth
// of zeros in front.
std::vector<uint8_t> WithZerosInFront(const uint8_t* input, size_t n, const Format& f) {
    std::vector<uint8_t> buffer(f.window + n);
    if (n > 0) std::memcpy(buffer.data() + f.window, input, n);
    return buffer;
}

// For every position the list rises in length and in distance: the nearest distance
// for each length. That is the choice to make while a distance costs no less than any
// nearer one.
MatchTable FindMatches(const uint8_t* input, size_t n, const Format& f) {
    MatchTable table;
    table.first.resize(n + 1);
    table.matches.reserve(n);
    const size_t front = f.window;
    const size_t total = front + n;
    const std::vector<uint8_t> buffer = WithZerosInFront(input, n, f);
    const uint8_t* data = buffer.data();
    std::vector<int32_t> head(1u << 16, -1), last2(1u << 16, -1), prev(total, -1);
    auto hash3 = [&](size_t p) {
        uint32_t v = static_cast<uint32_t>(data[p]) << 16 | static_cast<uint32_t>(data[p + 1]) << 8 | data[p + 2];
        return (v * 2654435761u) >> 16;
    };
    auto insert = [&](size_t p) {
        if (p + 2 < total) {
            const uint32_t h = hash3(p);
            prev[p] = head[h];
            head[h] = static_cast<int32_t>(p);
        }
        if (p + 1 < total) last2[size_t{data[p]} | size_t{data[p + 1]} << 8] = static_cast<int32_t>(p);
    };
    for (size_t p = 0; p < front; ++p) insert(p);
    std::vector<Step> found;
    for (size_t i = front; i < total; ++i) {
        table.first[i - front] = static_cast<uint32_t>(table.matches.size());
        const uint32_t maxLen = static_cast<uint32_t>(std::min<size_t>(f.maxMatch, total - i));
        found.clear();
        uint32_t bestLen = 2;
        if (maxLen >= 3) {
            const int32_t* link = prev.data();
            int32_t j = head[hash3(i)];
            for (unsigned chain = kMaxChain; j >= 0 && chain > 0; --chain, j = link[j]) {
                const size_t at = static_cast<size_t>(j), distance = i - at;
                if (distance > f.window) break;
                if (data[at + bestLen] != data[i + bestLen]) continue;
                const uint32_t len = MatchLength(data + at, data + i, maxLen);
                if (len > bestLen) {
                    found.push_back({static_cast<uint16_t>(len), static_cast<uint16_t>(distance)});
                    bestLen = len;
                    if (len >= maxLen) break;
                }
            }
        }
        if (f.minMatch == 2 && maxLen >= 2) {
            const int32_t j = last2[size_t{data[i]} | size_t{data[i + 1]} << 8];
            if (j >= 0 && i - static_cast<size_t>(j) <= f.window) {
                const size_t distance = i - static_cast<size_t>(j);
                if (found.empty() || distance < found.front().distance) {
                    const uint32_t len = MatchLength(data + j, data + i, maxLen);
                    if (found.empty() || len < found.front().length) {
                        found.insert(found.begin(), {static_cast<uint16_t>(len), static_cast<uint16_t>(distance)});
                    }
                }
            }
        }
        for (const Step& s : found) {
            if (s.length >= f.minMatch) table.matches.push_back(s);
        }
        insert(i);
    }
    table.first[n] = static_cast<uint32_t>(table.matches.size());
    return table;
}

// When some high part of the distance costs less than a nearer one, a farther match
// can be worth more than the nearest of its length; only there, since a match from
// any other high part costs no less than every nearer one. This adds to the nearest
// matches the longest match of each such high part (at its nearest distance) and
// keeps the ones worth having: each list rises in cost and in length, each entry is
// the nearest of its cost that reaches its length, and no entry costs as much as an
// earlier one without reaching further. Returns false, leaving `table` alone, when
// no high part costs less than a nearer one.
bool MatchesForCosts(const uint8_t* input, size_t n, const Format& f, const MatchTable& nearest,
                     const DistanceCosts& cost, MatchTable& table) {
    std::array<bool, kImplodeDistanceSymbols> cheaper{};
    unsigned farthest = 0;
    for (unsigned h = 1, dearest = cost[0]; h < kImplodeDistanceSymbols; ++h) {
        cheaper[h] = cost[h] < dearest;
        if (cheaper[h]) farthest = h;
        dearest = std::max(dearest, cost[h]);
    }
    if (farthest == 0) return false;
    const size_t limit = static_cast<size_t>(farthest + 1) << f.lowBits;

    // Each high part's cost as a level among the distinct costs (0 the cheapest), and
    // from each high part outward the cheapest level of a high part that is cheaper.
    constexpr uint32_t kNone = kImplodeDistanceSymbols;
    std::array<uint32_t, kImplodeDistanceSymbols> distinct = cost, level{}, cheapestFrom{};
    std::sort(distinct.begin(), distinct.end());
    const unsigned levels = static_cast<unsigned>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
    for (unsigned h = 0; h < kImplodeDistanceSymbols; ++h) {
        level[h] = static_cast<uint32_t>(std::lower_bound(distinct.begin(), distinct.begin() + levels, cost[h]) -
                                         distinct.begin());
    }
    for (unsigned h = kImplodeDistanceSymbols, best = kNone; h-- > 0;) {
        if (cheaper[h]) best = std::min(best, level[h]);
        cheapestFrom[h] = best;
    }

    // The candidates, nearest first: equal byte pairs (exact) with 2-byte matches,
    // else 3-byte hashes, whose candidates must reach 3 as a hash can collide.
    const size_t front = f.window;
    const size_t total = front + n;
    const std::vector<uint8_t> buffer = WithZerosInFront(input, n, f);
    const uint8_t* data = buffer.data();
    const bool pairs = f.minMatch == 2;
    const uint32_t floor = pairs ? 1 : 2;
    const size_t width = pairs ? 2 : 3;
    auto key = [&](size_t p) {
        if (pairs) return static_cast<uint32_t>(data[p] | data[p + 1] << 8);
        const uint32_t v = static_cast<uint32_t>(data[p]) << 16 | static_cast<uint32_t>(data[p + 1]) << 8 | data[p + 2];
        return (v * 2654435761u) >> 16;
    };
    std::vector<int32_t> head(1u << 16, -1), prev(total, -1);
    auto insert = [&](size_t p) {
        if (p + width <= total) {
            const uint32_t k = key(p);
            prev[p] = head[k];
            head[k] = static_cast<int32_t>(p);
        }
    };
    for (size_t p = 0; p < front; ++p) insert(p);

    struct Found {
        uint32_t level;
        Step step;
    };
    std::vector<Found> found;
    std::array<uint32_t, kImplodeDistanceSymbols> reach{};  // the longest found at each level or cheaper
    auto add = [&](Step s, unsigned h) {
        found.push_back({level[h], s});
        for (unsigned l = level[h]; l < levels; ++l) reach[l] = std::max<uint32_t>(reach[l], s.length);
    };
    MatchTable result;
    result.first.resize(n + 1);
    result.matches.reserve(nearest.matches.size());
    for (size_t i = front; i < total; ++i) {
        const size_t at = i - front;
        result.first[at] = static_cast<uint32_t>(result.matches.size());
        const uint32_t maxLen = static_cast<uint32_t>(std::min<size_t>(f.maxMatch, total - i));
        found.clear();
        std::fill_n(reach.begin(), levels, floor);
        for (uint32_t k = nearest.first[at]; k < nearest.first[at + 1]; ++k) {
            add(nearest.matches[k], DistanceSymbol(f, nearest.matches[k].distance));
        }
        if (maxLen >= width) {
            const int32_t* link = prev.data();
            unsigned h = kImplodeDistanceSymbols;  // the high part of the distance
            uint32_t need = maxLen;                // the length a candidate there must beat
            int32_t j = head[key(i)];
            for (unsigned chain = kMaxChain; j >= 0 && chain > 0; --chain, j = link[j]) {
                const size_t distance = i - static_cast<size_t>(j);
                if (distance > limit) break;
                const unsigned part = static_cast<unsigned>((distance - 1) >> f.lowBits);
                if (part != h) {
                    h = part;
                    if (cheapestFrom[h] == kNone || reach[cheapestFrom[h]] >= maxLen) break;
                    need = cheaper[h] ? reach[level[h]] : maxLen;
                }
                if (need >= maxLen || data[static_cast<size_t>(j) + need] != data[i + need]) continue;
                const uint32_t len = MatchLength(data + j, data + i, maxLen);
                if (len <= need) continue;
                add({static_cast<uint16_t>(len), static_cast<uint16_t>(distance)}, h);
                need = len;
            }
        }
        // Cheapest first, nearest first within a cost; keep each entry that reaches further.
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return a.level != b.level ? a.level < b.level : a.step.distance < b.step.distance;
        });
        uint32_t longest = 0;
        for (const Found& c : found) {
            if (c.step.length > longest) {
                result.matches.push_back(c.step);
                longest = c.step.length;
            }
        }
        insert(i);
    }
    result.first[n] = static_cast<uint32_t>(result.matches.size());
    table = std::move(result);
    return true;
}

// Code lengths of the three trees (the literal tree unused with two trees).
struct Lengths {
    std::array<uint8_t, kImplodeLiteralSymbols> literal{};
    std::array<uint8_t, kImplodeLengthSymbols> length{};
    std::array<uint8_t, kImplodeDistanceSymbols> distance{};
};

struct Frequencies {
    std::array<uint64_t, kImplodeLiteralSymbols> literal{};
    std::array<uint64_t, kImplodeLengthSymbols> length{};
    std::array<uint64_t, kImplodeDistanceSymbols> distance{};
};

// Bits of each choice: flag bit, raw bits and code bits together.
struct Costs {
    std::array<uint32_t, kImplodeLiteralSymbols> literal{};
    std::array<uint32_t, kImplodeDistanceSymbols> distance{};  // by the distance's high part
    std::array<uint32_t, kImplodeLengthSymbols> length{};      // symbol 63 with its 8 extra bits
};

Costs CostsFor(const Format& f, const Lengths& lengths) {
    Costs c;
    for (unsigned s = 0; s < kImplodeLiteralSymbols; ++s) c.literal[s] = 1 + (f.threeTrees ? lengths.literal[s] : 8);
    for (unsigned s = 0; s < kImplodeDistanceSymbols; ++s) c.distance[s] = 1 + f.lowBits + lengths.distance[s];
    for (unsigned s = 0; s < kImplodeLengthSymbols; ++s) c.length[s] = lengths.length[s] + (s == 63 ? 8u : 0u);
    return c;
}

constexpr uint32_t kMaxMatchLength = 3 + 63 + 255;

// The length part of a match's cost for every match length.
std::array<uint32_t, kMaxMatchLength + 1> LengthCosts(const Format& f, const Costs& c) {
    std::array<uint32_t, kMaxMatchLength + 1> byLength{};
    for (uint32_t len = f.minMatch; len <= f.maxMatch; ++len) byLength[len] = c.length[LengthSymbol(f, len)];
    return byLength;
}

inline uint32_t StepCost(const Format& f, const Costs& c, const uint8_t* data, size_t pos, Step s) {
    if (s.length == 1) return c.literal[data[pos]];
    return c.distance[DistanceSymbol(f, s.distance)] + c.length[LengthSymbol(f, s.length)];
}

std::vector<Step> OptimalParse(const uint8_t* data, size_t n, const Format& f, const MatchTable& matches,
                               const Costs& costs) {
    std::vector<uint64_t> bestCost(n + 1, kNoCost);
    std::vector<Step> fromStep(n + 1);
    uint64_t* best = bestCost.data();
    Step* from = fromStep.data();
    const std::array<uint32_t, kMaxMatchLength + 1> byLength = LengthCosts(f, costs);
    // The inner loops index plain arrays, which keeps unoptimised builds quick.
    const uint32_t* lengthCost = byLength.data();
    const uint32_t* distanceCost = costs.distance.data();
    const uint32_t* literalCost = costs.literal.data();
    const uint32_t* first = matches.first.data();
    const Step* list = matches.matches.data();
    best[0] = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t here = best[i];
        const uint64_t literal = here + literalCost[data[i]];
        if (literal < best[i + 1]) {
            best[i + 1] = literal;
            from[i + 1] = {1, 0};
        }
        uint32_t len = f.minMatch;
        uint64_t* target = best + i;
        Step* step = from + i;
        for (uint32_t k = first[i]; k < first[i + 1]; ++k) {
            const Step m = list[k];
            const uint64_t base = here + distanceCost[(m.distance - 1u) >> f.lowBits];
            for (; len <= m.length; ++len) {
                const uint64_t cost = base + lengthCost[len];
                if (cost < target[len]) {
                    target[len] = cost;
                    step[len] = {static_cast<uint16_t>(len), m.distance};
                }
            }
        }
    }
    std::vector<Step> parse;
    for (size_t pos = n; pos > 0; pos -= from[pos].length) parse.push_back(from[pos]);
    std::reverse(parse.begin(), parse.end());
    return parse;
}

Frequencies Count(const uint8_t* data, const Format& f, const std::vector<Step>& parse) {
    Frequencies q;
    size_t pos = 0;
    for (const Step& s : parse) {
        if (s.length == 1) {
            ++q.literal[data[pos]];
        } else {
            ++q.distance[DistanceSymbol(f, s.distance)];
            ++q.length[LengthSymbol(f, s.length)];
        }
        pos += s.length;
    }
    return q;
}

// The most that moving matches to a farther high part of the distance that costs
// less could save, in bits, if every match found one there of the same length.
uint64_t FartherSavings(const Frequencies& q, const DistanceCosts& cost) {
    uint64_t saving = 0;
    uint32_t cheapestBeyond = std::numeric_limits<uint32_t>::max();
    for (unsigned h = kImplodeDistanceSymbols; h-- > 0;) {
        if (cost[h] > cheapestBeyond) saving += q.distance[h] * (cost[h] - cheapestBeyond);
        cheapestBeyond = std::min(cheapestBeyond, cost[h]);
    }
    return saving;
}

// Optimal code lengths of at most `maxBits` bits for all `n` symbols (package-merge).
// Level by level from the deepest, the list of items is the symbols (lightest first)
// merged with the pairs of the deeper list, a symbol first between equal weights. The
// 2n - 2 lightest items of the top list are chosen, and a chosen pair chooses its two
// items below; a symbol's code length is the number of levels that choose it. Only
// how many symbols each level chooses needs keeping: always the lightest ones.
void PackageMerge(const uint64_t* weight, unsigned n, unsigned maxBits, uint8_t* lengths) {
    constexpr unsigned kMost = kImplodeLiteralSymbols;
    std::array<unsigned, kMost> order{};
    for (unsigned s = 0; s < n; ++s) order[s] = s;
    std::stable_sort(order.begin(), order.begin() + n, [&](unsigned a, unsigned b) { return weight[a] < weight[b]; });
    // symbolsBefore[level][t]: how many of the first t items of that level's list are symbols.
    std::array<std::array<uint16_t, 2 * kMost + 1>, kImplodeMaxCodeBits> symbolsBefore{};
    std::array<uint64_t, 2 * kMost> deeper{}, list{};
    size_t deeperSize = 0;
    for (unsigned level = maxBits; level-- > 0;) {
        size_t size = 0, s = 0, pair = 0;
        const size_t pairs = deeperSize / 2;
        auto& before = symbolsBefore[level];
        while (s < n || pair < pairs) {
            const uint64_t pairWeight = pair < pairs ? deeper[2 * pair] + deeper[2 * pair + 1] : 0;
            const bool symbol = s < n && (pair >= pairs || !(pairWeight < weight[order[s]]));
            if (symbol) {
                list[size] = weight[order[s]];
                ++s;
            } else {
                list[size] = pairWeight;
                ++pair;
            }
            before[size + 1] = static_cast<uint16_t>(before[size] + (symbol ? 1 : 0));
            ++size;
        }
        deeper = list;
        deeperSize = size;
    }
    std::fill(lengths, lengths + n, 0);
    size_t chosen = 2 * static_cast<size_t>(n) - 2;
    for (unsigned level = 0; level < maxBits && chosen > 0; ++level) {
        const unsigned symbols = symbolsBefore[level][chosen];
        for (unsigned k = 0; k < symbols; ++k) ++lengths[order[k]];
        chosen = 2 * (chosen - symbols);
    }
}

// Symbols of equal frequency can trade lengths at no cost in data bits: arrange each
// such group so that neighbours share lengths and the description's runs get long.
void GroupEqualFrequencies(const uint64_t* freq, unsigned n, uint8_t* lengths) {
    std::vector<unsigned> bySymbol(n);
    for (unsigned s = 0; s < n; ++s) bySymbol[s] = s;
    std::stable_sort(bySymbol.begin(), bySymbol.end(), [&](unsigned a, unsigned b) { return freq[a] < freq[b]; });
    for (size_t start = 0; start < n;) {
        size_t end = start + 1;
        while (end < n && freq[bySymbol[end]] == freq[bySymbol[start]]) ++end;
        if (end - start >= 2) {
            std::array<unsigned, kImplodeMaxCodeBits + 1> count{};
            for (size_t k = start; k < end; ++k) {
                ++count[lengths[bySymbol[k]]];
                lengths[bySymbol[k]] = 0;
            }
            // bySymbol is stable, so the group's symbols are in ascending order.
            for (size_t k = start; k < end; ++k) {
                const unsigned s = bySymbol[k];
                const unsigned left = s > 0 ? lengths[s - 1] : 0;
                const unsigned right = s + 1 < n ? lengths[s + 1] : 0;
                unsigned pick = 0;
                if (left && count[left]) {
                    pick = left;
                } else if (right && count[right]) {
                    pick = right;
                } else {
                    for (unsigned l = 1; l <= kImplodeMaxCodeBits; ++l) {
                        if (count[l] > count[pick]) pick = l;
                    }
                }
                lengths[s] = static_cast<uint8_t>(pick);
                --count[pick];
            }
        }
        start = end;
    }
}

// The tree description: runs of equal lengths over ascending symbols, up to 16 a byte,
// after a byte holding the number of run bytes less one.
std::vector<uint8_t> DescribeTree(const uint8_t* lengths, unsigned n) {
    std::vector<uint8_t> bytes(1, 0);
    for (unsigned s = 0; s < n;) {
        unsigned run = 1;
        while (s + run < n && run < 16 && lengths[s + run] == lengths[s]) ++run;
        bytes.push_back(static_cast<uint8_t>((run - 1) << 4 | (lengths[s] - 1)));
        s += run;
    }
    bytes[0] = static_cast<uint8_t>(bytes.size() - 2);
    return bytes;
}

size_t DescriptionBytes(const uint8_t* lengths, unsigned n) {
    size_t bytes = 1;
    for (unsigned s = 0; s < n;) {
        unsigned run = 1;
        while (s + run < n && run < 16 && lengths[s + run] == lengths[s]) ++run;
        ++bytes;
        s += run;
    }
    return bytes;
}

uint64_t TreeBits(const uint64_t* freq, const uint8_t* lengths, unsigned n) {
    uint64_t bits = 8 * DescriptionBytes(lengths, n);
    for (unsigned s = 0; s < n; ++s) bits += freq[s] * lengths[s];
    return bits;
}

// The complete tree whose description and data take the fewest bits.
void ChooseLengths(const uint64_t* freq, unsigned n, uint8_t* lengths) {
    uint64_t most = 0;
    for (unsigned s = 0; s < n; ++s) most = std::max(most, freq[s]);
    std::array<uint8_t, kImplodeLiteralSymbols> trial{};
    std::array<uint64_t, kImplodeLiteralSymbols> weight{};
    uint64_t bestBits = kNoCost;
    for (uint64_t flatten = 0;; flatten = flatten ? 2 * flatten : 1) {
        for (unsigned s = 0; s < n; ++s) weight[s] = freq[s] + flatten;
        PackageMerge(weight.data(), n, kImplodeMaxCodeBits, trial.data());
        GroupEqualFrequencies(freq, n, trial.data());
        const uint64_t bits = TreeBits(freq, trial.data(), n);
        if (bits < bestBits) {
            bestBits = bits;
            std::copy(trial.begin(), trial.begin() + n, lengths);
        }
        if (flatten > 2 * most) break;
    }
}

Lengths LengthsFor(const Format& f, const Frequencies& q) {
    Lengths l;
    if (f.threeTrees) {
        ChooseLengths(q.literal.data(), kImplodeLiteralSymbols, l.literal.data());
    } else {
        l.literal.fill(8);
    }
    ChooseLengths(q.length.data(), kImplodeLengthSymbols, l.length.data());
    ChooseLengths(q.distance.data(), kImplodeDistanceSymbols, l.distance.data());
    return l;
}

size_t DescriptionTotal(const Format& f, const Lengths& l) {
    return (f.threeTrees ? DescriptionBytes(l.literal.data(), kImplodeLiteralSymbols) : 0) +
           DescriptionBytes(l.length.data(), kImplodeLengthSymbols) +
           DescriptionBytes(l.distance.data(), kImplodeDistanceSymbols);
}

// Where the stream's symbols end: total bits, and where its last symbol starts.
struct Extent {
    uint64_t bits = 0;
    uint64_t lastStart = 0;
    size_t symbols = 0;
};

Extent Measure(const uint8_t* data, const Format& f, const std::vector<Step>& parse, const Lengths& l) {
    const Costs c = CostsFor(f, l);
    Extent e;
    e.bits = 8 * DescriptionTotal(f, l);
    size_t pos = 0;
    for (const Step& s : parse) {
        e.lastStart = e.bits;
        e.bits += StepCost(f, c, data, pos, s);
        pos += s.length;
    }
    e.symbols = parse.size();
    return e;
}

uint64_t StreamBytes(uint64_t bits) { return (bits + 7) / 8; }

// The decoder takes every symbol only if the last one starts before the last byte.
bool EndsCleanly(const Extent& e) { return e.symbols <= 1 || e.lastStart < 8 * (StreamBytes(e.bits) - 1); }

// Re-parses the end of the input so that the last symbol starts before the last
// byte: a shortest path over (position, bits modulo 8), the final step allowed only
// where it ends the stream cleanly. Returns false when no such ending exists.
bool ReparseEnd(const uint8_t* data, size_t n, const Format& f, const MatchTable& matches, const Costs& costs,
                uint64_t descriptionBits, std::vector<Step>& parse) {
    // Start at a symbol boundary at least kTailBytes before the end.
    size_t keep = parse.size(), start = n;
    while (keep > 0 && n - start < kTailBytes) start -= parse[--keep].length;
    uint64_t bitsBefore = descriptionBits;
    for (size_t k = 0, pos = 0; k < keep; pos += parse[k].length, ++k) {
        bitsBefore += StepCost(f, costs, data, pos, parse[k]);
    }
    const size_t span = n - start;
    std::vector<uint64_t> best((span + 1) * 8, kNoCost);
    struct Back {
        uint32_t state;
        Step step;
    };
    std::vector<Back> back((span + 1) * 8);
    const std::array<uint32_t, kMaxMatchLength + 1> byLength = LengthCosts(f, costs);
    best[bitsBefore % 8] = bitsBefore;
    auto relax = [&](size_t at, uint64_t here, uint32_t state, Step s, uint32_t cost) {
        const uint64_t end = here + cost;
        if (start + at == n && !(start == 0 && at == s.length)) {
            // The last symbol: it must start before the last byte.
            if (!(here < 8 * (StreamBytes(end) - 1))) return;
        }
        const size_t next = at * 8 + end % 8;
        if (end < best[next]) {
            best[next] = end;
            back[next] = {state, s};
        }
    };
    for (size_t at = 0; at < span; ++at) {
        const size_t pos = start + at;
        for (unsigned r = 0; r < 8; ++r) {
            const uint32_t state = static_cast<uint32_t>(at * 8 + r);
            const uint64_t here = best[state];
            if (here >= kNoCost) continue;
            relax(at + 1, here, state, {1, 0}, costs.literal[data[pos]]);
            uint32_t len = f.minMatch;
            for (uint32_t k = matches.first[pos]; k < matches.first[pos + 1]; ++k) {
                const Step m = matches.matches[k];
                const uint32_t dcost = costs.distance[DistanceSymbol(f, m.distance)];
                for (; len <= m.length; ++len) {
                    relax(at + len, here, state, {static_cast<uint16_t>(len), m.distance}, dcost + byLength[len]);
                }
            }
        }
    }
    uint32_t endState = 0;
    uint64_t endBits = kNoCost;
    for (unsigned r = 0; r < 8; ++r) {
        const uint32_t state = static_cast<uint32_t>(span * 8 + r);
        if (best[state] < endBits) {
            endBits = best[state];
            endState = state;
        }
    }
    if (endBits >= kNoCost) return false;
    std::vector<Step> tail;
    for (uint32_t state = endState; state / 8 > 0; state = back[state].state) tail.push_back(back[state].step);
    parse.resize(keep);
    parse.insert(parse.end(), tail.rbegin(), tail.rend());
    return true;
}

// Gives the final literal's symbol the length of another symbol (and that symbol its
// length), choosing the exchange that ends cleanly in the fewest bytes. Only the
// literal tree changes, so the stream's extent follows from the frequencies.
bool ExchangeFinalLiteral(const uint8_t* data, size_t n, const Format& f, const std::vector<Step>& parse,
                          Lengths& lengths) {
    if (parse.size() < 2 || parse.back().length != 1 || !f.threeTrees) return false;
    const Frequencies q = Count(data, f, parse);
    const Extent now = Measure(data, f, parse, lengths);
    const size_t describedNow = DescriptionBytes(lengths.literal.data(), kImplodeLiteralSymbols);
    const unsigned c = data[n - 1];
    uint64_t bestBytes = kNoCost;
    unsigned bestOther = c;
    for (unsigned o = 0; o < kImplodeLiteralSymbols; ++o) {
        const int64_t lc = lengths.literal[c], lo = lengths.literal[o];
        if (lo == lc) continue;
        auto trial = lengths.literal;
        std::swap(trial[c], trial[o]);
        const int64_t described = static_cast<int64_t>(DescriptionBytes(trial.data(), kImplodeLiteralSymbols)) -
                                  static_cast<int64_t>(describedNow);
        const int64_t delta =
            (static_cast<int64_t>(q.literal[c]) - static_cast<int64_t>(q.literal[o])) * (lo - lc) + 8 * described;
        Extent e = now;
        e.bits = static_cast<uint64_t>(static_cast<int64_t>(now.bits) + delta);
        e.lastStart = e.bits - static_cast<uint64_t>(1 + lo);
        if (EndsCleanly(e) && StreamBytes(e.bits) < bestBytes) {
            bestBytes = StreamBytes(e.bits);
            bestOther = o;
        }
    }
    if (bestOther == c) return false;
    std::swap(lengths.literal[c], lengths.literal[bestOther]);
    return true;
}

struct Bits {
    std::vector<uint8_t> bytes;
    uint64_t buffer = 0;
    unsigned count = 0;
};

inline void PutBits(Bits& w, uint32_t value, unsigned n) {
    w.buffer |= static_cast<uint64_t>(value) << w.count;
    w.count += n;
    while (w.count >= 8) {
        w.bytes.push_back(static_cast<uint8_t>(w.buffer));
        w.buffer >>= 8;
        w.count -= 8;
    }
}

// Codes as the wire wants them: most significant bit first, so reversed for PutBits.
template <size_t N>
std::array<uint16_t, N> WireCodes(const std::array<uint8_t, N>& lengths) {
    std::array<uint16_t, N> codes{};
    ImplodeTreeCodes(lengths.data(), N, codes.data());
    for (size_t s = 0; s < N; ++s) {
        uint16_t reversed = 0;
        for (unsigned b = 0; b < lengths[s]; ++b)
            reversed = static_cast<uint16_t>(reversed | ((codes[s] >> b) & 1) << (lengths[s] - 1 - b));
        codes[s] = reversed;
    }
    return codes;
}

std::vector<uint8_t> Emit(uint16_t flags, const Format& f, const uint8_t* data, const std::vector<Step>& parse,
                          const Lengths& l) {
    Bits w;
    w.bytes.push_back(static_cast<uint8_t>(flags));
    w.bytes.push_back(static_cast<uint8_t>(flags >> 8));
    auto append = [&](const std::vector<uint8_t>& d) { w.bytes.insert(w.bytes.end(), d.begin(), d.end()); };
    if (f.threeTrees) append(DescribeTree(l.literal.data(), kImplodeLiteralSymbols));
    append(DescribeTree(l.length.data(), kImplodeLengthSymbols));
    append(DescribeTree(l.distance.data(), kImplodeDistanceSymbols));
    const auto literalCodes = WireCodes(l.literal);
    const auto lengthCodes = WireCodes(l.length);
    const auto distanceCodes = WireCodes(l.distance);
    const uint32_t lowMask = (1u << f.lowBits) - 1;
    size_t pos = 0;
    for (const Step& s : parse) {
        if (s.length == 1) {
            PutBits(w, 1, 1);
            const uint8_t c = data[pos];
            if (f.threeTrees) {
                PutBits(w, literalCodes[c], l.literal[c]);
            } else {
                PutBits(w, c, 8);
            }
        } else {
            PutBits(w, 0, 1);
            const uint32_t field = s.distance - 1u;
            PutBits(w, field & lowMask, f.lowBits);
            const unsigned high = field >> f.lowBits;
            PutBits(w, distanceCodes[high], l.distance[high]);
            const unsigned extra = s.length - f.minMatch;
            const unsigned symbol = std::min(extra, 63u);
            PutBits(w, lengthCodes[symbol], l.length[symbol]);
            if (symbol == 63) PutBits(w, extra - 63, 8);
        }
        pos += s.length;
    }
    if (w.count > 0) PutBits(w, 0, 8 - w.count);
    return w.bytes;
}

// Starting costs for the first parse: literals from the byte histogram, the rest
// rough guesses that the later parses replace with measured ones.
Costs FirstCosts(const uint8_t* data, size_t n, const Format& f) {
    Lengths l;
    if (f.threeTrees) {
        std::array<uint64_t, kImplodeLiteralSymbols> histogram{};
        for (size_t i = 0; i < n; ++i) ++histogram[data[i]];
        ChooseLengths(histogram.data(), kImplodeLiteralSymbols, l.literal.data());
    }
    l.distance.fill(6);
    for (unsigned s = 0; s < kImplodeLengthSymbols; ++s) l.length[s] = static_cast<uint8_t>(2 + std::bit_width(s));
    return CostsFor(f, l);
}

}  // namespace

std::vector<uint8_t> ImplodeEncode(const uint8_t* data, size_t size, uint16_t flags, ImplodeEnding* ending) {
    const Format f = FormatFor(flags);
    if (ending) *ending = ImplodeEnding::Clean;
    if (size == 0) {
        Lengths flat;
        flat.literal.fill(8);
        flat.length.fill(6);
        flat.distance.fill(6);
        return Emit(flags, f, data, {}, flat);
    }
    // Parses under refreshed code lengths until they stop getting shorter, over the
    // nearest match of each length; then, if farther distances have become cheaper
    // than nearer ones by enough to matter, over the matches worth having under the
    // code lengths reached.
    std::vector<Step> bestParse;
    Lengths bestLengths;
    uint64_t bestBits = kNoCost;
    Costs costs = FirstCosts(data, size, f);
    auto refine = [&](const MatchTable& matches) {
        uint64_t roundBest = kNoCost;
        for (unsigned pass = 0, worse = 0; pass < kMaxIterations && worse < 2; ++pass) {
            std::vector<Step> parse = OptimalParse(data, size, f, matches, costs);
            const Lengths lengths = LengthsFor(f, Count(data, f, parse));
            const uint64_t bits = Measure(data, f, parse, lengths).bits;
            worse = bits < roundBest ? 0 : worse + 1;
            roundBest = std::min(roundBest, bits);
            if (bits < bestBits) {
                bestBits = bits;
                bestParse = std::move(parse);
                bestLengths = lengths;
            }
            costs = CostsFor(f, lengths);
        }
        costs = CostsFor(f, bestLengths);
    };
    const MatchTable nearest = FindMatches(data, size, f);
    refine(nearest);
    MatchTable forCosts;
    const MatchTable* matches = &nearest;
    if (kWorthSearching * FartherSavings(Count(data, f, bestParse), costs.distance) >= bestBits &&
        MatchesForCosts(data, size, f, nearest, costs.distance, forCosts)) {
        matches = &forCosts;
        refine(forCosts);
    }

    if (!EndsCleanly(Measure(data, f, bestParse, bestLengths))) {
        // Two ways to a clean end; keep the shorter.
        std::vector<Step> reparsed = bestParse;
        const bool reparsedOk = ReparseEnd(data, size, f, *matches, CostsFor(f, bestLengths),
                                           8 * DescriptionTotal(f, bestLengths), reparsed);
        Lengths exchanged = bestLengths;
        const bool exchangedOk = ExchangeFinalLiteral(data, size, f, bestParse, exchanged);
        const uint64_t reparsedBytes = reparsedOk ? StreamBytes(Measure(data, f, reparsed, bestLengths).bits) : kNoCost;
        const uint64_t exchangedBytes =
            exchangedOk ? StreamBytes(Measure(data, f, bestParse, exchanged).bits) : kNoCost;
        if (reparsedBytes <= exchangedBytes && reparsedOk) {
            bestParse = std::move(reparsed);
            if (ending) *ending = ImplodeEnding::Reparsed;
        } else if (exchangedOk) {
            bestLengths = exchanged;
            if (ending) *ending = ImplodeEnding::Exchanged;
        } else {
            throw std::logic_error("implode: no clean end for this input");
        }
    }

    std::vector<uint8_t> block = Emit(flags, f, data, bestParse, bestLengths);

    // Decode it once with the magazine's decoder: the block must give back the input.
    if (block.size() - 2 <= std::numeric_limits<uint32_t>::max() && size <= std::numeric_limits<uint32_t>::max()) {
        std::vector<uint8_t> check(size);
        uint32_t written = 0;
        const ImplodeStatus status =
            ImplodeDecodeStream(block.data() + 2, check.data(), static_cast<uint32_t>(block.size() - 2),
                                static_cast<uint32_t>(size), &written);
        if (status != ImplodeStatus::Ok || written != size || std::memcmp(check.data(), data, size) != 0) {
            throw std::logic_error("implode: the packed stream does not decode to its input");
        }
    }
    return block;
}
