// The 6-byte software real: exact conversion, the four operations scores need, and
// rounding of every result to the 40-bit significand, half a unit or more upwards.
#include "text/real6.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/pc.h"

namespace {

using Wide = unsigned __int128;

constexpr uint64_t kHiddenBit = uint64_t{1} << 39;
constexpr uint64_t kSignificandLimit = uint64_t{1} << 40;
constexpr int kExponentBias = 168;  // value = significand x 2^(exponent - 168)
// Beyond this exponent difference the smaller operand of a sum lies far below half a
// unit of the larger one's last place, so the sum rounds to the larger operand.
constexpr int kAlignLimit = 80;

Real6 Pack(bool negative, int exponent, uint64_t significand) {
    Real6 r;
    uint64_t f = significand - kHiddenBit;
    r.bytes[0] = static_cast<uint8_t>(exponent);
    for (std::size_t i = 1; i <= 5; ++i) r.bytes[i] = static_cast<uint8_t>(f >> (8 * (i - 1)));
    if (negative) r.bytes[5] |= 0x80;
    return r;
}

int BitLength(Wide v) {
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

// The real nearest to (-1)^negative x magnitude x 2^power, where `magnitude` is the exact
// value scaled by 2^-power and cut down to a whole number: the first bit below the 40
// kept bits decides the rounding, the remainder of half or more rounding up.
Real6 RoundAndPack(bool negative, Wide magnitude, int power) {
    if (magnitude == 0) return Real6{};
    int length = BitLength(magnitude);
    uint64_t significand;
    if (length > 40) {
        int shift = length - 40;
        bool roundUp = (magnitude >> (shift - 1)) & 1;
        significand = static_cast<uint64_t>(magnitude >> shift) + (roundUp ? 1 : 0);
        power += shift;
        if (significand == kSignificandLimit) {
            significand >>= 1;
            ++power;
        }
    } else {
        significand = static_cast<uint64_t>(magnitude << (40 - length));
        power -= 40 - length;
    }
    int exponent = power + kExponentBias;
    if (exponent > 255) pc::RunError(pc::kFloatingPointOverflow);
    if (exponent < 1) return Real6{};
    return Pack(negative, exponent, significand);
}

Real6 AddSigned(const Real6& left, const Real6& right, bool negateRight) {
    Real6Parts a = UnpackReal6(left);
    Real6Parts b = UnpackReal6(right);
    b.negative = b.negative != negateRight;
    if (b.significand == 0) return a.significand == 0 ? Real6{} : Pack(a.negative, a.exponent, a.significand);
    if (a.significand == 0) return Pack(b.negative, b.exponent, b.significand);
    if (a.exponent < b.exponent) std::swap(a, b);
    int difference = a.exponent - b.exponent;
    if (difference > kAlignLimit) return Pack(a.negative, a.exponent, a.significand);
    Wide big = Wide{a.significand} << difference;
    Wide small = b.significand;
    if (a.negative == b.negative) return RoundAndPack(a.negative, big + small, b.exponent - kExponentBias);
    if (big >= small) return RoundAndPack(a.negative, big - small, b.exponent - kExponentBias);
    return RoundAndPack(b.negative, small - big, b.exponent - kExponentBias);
}

}  // namespace

Real6Parts UnpackReal6(const Real6& r) {
    Real6Parts p;
    if (r.bytes[0] == 0) return p;
    uint64_t f = 0;
    for (std::size_t i = 5; i >= 1; --i) f = f << 8 | r.bytes[i];
    f &= kHiddenBit - 1;
    p.negative = (r.bytes[5] & 0x80) != 0;
    p.exponent = r.bytes[0];
    p.significand = kHiddenBit | f;
    return p;
}

Real6 IntToReal6(int32_t n) {
    bool negative = n < 0;
    uint64_t magnitude =
        negative ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(n)) : static_cast<uint64_t>(n);
    return RoundAndPack(negative, magnitude, 0);
}

Real6 Real6Add(const Real6& a, const Real6& b) { return AddSigned(a, b, false); }

Real6 Real6Subtract(const Real6& a, const Real6& b) { return AddSigned(a, b, true); }

Real6 Real6Divide(const Real6& a, const Real6& b) {
    Real6Parts n = UnpackReal6(a);
    Real6Parts d = UnpackReal6(b);
    if (d.significand == 0) pc::RunError(pc::kDivisionByZero);
    if (n.significand == 0) return Real6{};
    // The quotient of the significands, scaled by 2^80 and cut to a whole number: at
    // least 80 bits, so the rounding bit below the kept 40 is a true bit of the quotient.
    Wide quotient = (Wide{n.significand} << 80) / d.significand;
    return RoundAndPack(n.negative != d.negative, quotient, n.exponent - d.exponent - 80);
}

int Real6Compare(const Real6& a, const Real6& b) {
    Real6Parts x = UnpackReal6(a);
    Real6Parts y = UnpackReal6(b);
    auto signOf = [](const Real6Parts& p) { return p.significand == 0 ? 0 : p.negative ? -1 : 1; };
    int sx = signOf(x), sy = signOf(y);
    if (sx != sy) return sx < sy ? -1 : 1;
    if (sx == 0) return 0;
    int magnitude = 0;
    if (x.exponent != y.exponent) {
        magnitude = x.exponent < y.exponent ? -1 : 1;
    } else if (x.significand != y.significand) {
        magnitude = x.significand < y.significand ? -1 : 1;
    }
    return sx * magnitude;
}

double Real6ToDouble(const Real6& r) {
    Real6Parts p = UnpackReal6(r);
    if (p.significand == 0) return 0.0;
    double v = std::ldexp(static_cast<double>(p.significand), p.exponent - kExponentBias);
    return p.negative ? -v : v;
}
