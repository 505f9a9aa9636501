// The 6-byte real against exact arithmetic: every result must be the real nearest to the
// exact value, a tie going to the larger magnitude.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

#include "platform/headless/headless.h"
#include "text/real6.h"

namespace {

using Wide = unsigned __int128;

// Wraps raw bytes as they stand, so a test can build patterns that Make never gives, such as a
// zero exponent byte with sign and fraction bits set.
Real6 Bytes(std::array<uint8_t, 6> b) { return Real6{b}; }

// Packs a value of significand x 2^(exponent - 168). Byte 0 takes the exponent, bytes 1 to 5 the
// low 39 significand bits with the least significant byte first, and bit 7 of byte 5 the sign.
// Make(false, 129, 2^39) is 2^39 x 2^-39 = 1, stored as 81 00 00 00 00 00.
Real6 Make(bool negative, int exponent, uint64_t significand) {
    Real6 r;
    // Bit 39 is implied, not stored. Masking it off leaves bit 7 of byte 5 free for the sign;
    // otherwise every value would come out negative.
    uint64_t f = significand & ((uint64_t{1} << 39) - 1);
    r.bytes[0] = static_cast<uint8_t>(exponent);
    for (int i = 1; i <= 5; ++i) r.bytes[i] = static_cast<uint8_t>(f >> (8 * (i - 1)));
    if (negative) r.bytes[5] |= 0x80;
    return r;
}

// An exact value sign x magnitude x 2^(power - 168).
struct Exact {
    bool negative = false;
    Wide magnitude = 0;
    int power = 0;
};

// Rescales a magnitude to a lower power without losing bits. `power` must not exceed v.power,
// since a negative shift count is undefined, and the shifted value has to fit in 128 bits.
Wide At(const Exact& v, int power) { return v.magnitude << (v.power - power); }

// The reals on either side of a non-zero result's magnitude, as exact values.
Exact Below(const Real6Parts& p) {
    // Under the smallest significand the neighbour lies in the binade beneath, where the spacing
    // is half as wide: below 1 comes 1 - 2^-40, while above it comes 1 + 2^-39.
    if (p.significand == uint64_t{1} << 39) return {p.negative, (uint64_t{1} << 40) - 1, p.exponent - 1};
    return {p.negative, p.significand - 1, p.exponent};
}
Exact Above(const Real6Parts& p) {
    // Past the largest significand the next real is the start of the following binade, so the
    // significand falls back to 2^39 and the exponent rises by one.
    if (p.significand == (uint64_t{1} << 40) - 1) return {p.negative, uint64_t{1} << 39, p.exponent + 1};
    return {p.negative, p.significand + 1, p.exponent};
}

// Checks that `result` is the real nearest to numerator / denominator (a positive whole
// number; 1 for sums), a tie going to the larger magnitude: with X the exact value,
// (below + result) / 2 <= |X| < (result + above) / 2, everything at one scale in 128 bits.
::testing::AssertionResult IsNearest(const Real6& result, bool negative, const Exact& numerator, Wide denominator) {
    Real6Parts p = UnpackReal6(result);
    if (numerator.magnitude == 0) {
        // Just the significand counts here; the sign of a zero result is not examined.
        if (p.significand == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "exact 0 gave a non-zero result";
    }
    if (p.significand == 0 || p.negative != negative) return ::testing::AssertionFailure() << "zero or sign wrong";
    Exact r{negative, p.significand, p.exponent}, below = Below(p), above = Above(p);
    // below.power is never greater than the powers of the result and of `above`, so with this base
    // no shift in At is negative.
    int base = std::min(below.power, numerator.power);
    // These are sums of two neighbours, thus twice the midpoints. Doubling the numerator to match
    // avoids halving, and multiplying the bounds by the denominator avoids a division that would
    // lose the remainder.
    Wide lowMid = At(below, base) + At(r, base);
    Wide highMid = At(r, base) + At(above, base);
    Wide twiceN = At(numerator, base) << 1;
    // Equality passes here but fails in the next test, which is how a tie goes upward. For an
    // exact 1 + 2^-40, the result 1 is rejected as too small and 1 + 2^-39 is accepted.
    if (lowMid * denominator > twiceN) return ::testing::AssertionFailure() << "result too large";
    if (!(twiceN < highMid * denominator)) return ::testing::AssertionFailure() << "result too small";
    return ::testing::AssertionSuccess();
}

// The unpacked form of a non-zero real, from which the tests work out exact results. The
// significand must have bit 39 set, because Make drops that bit without looking at it.
struct Operand {
    bool negative;
    int exponent;
    uint64_t significand;
    Real6 real() const { return Make(negative, exponent, significand); }
};

// Draws a normalised operand with both exponent limits included. exponentLow must not be above
// exponentHigh: one above would make the modulus zero.
Operand RandomOperand(std::mt19937_64& rng, int exponentLow, int exponentHigh) {
    uint64_t s = (uint64_t{1} << 39) | (rng() & ((uint64_t{1} << 39) - 1));
    // Some significands at the binade edges, where carries and borrows renormalise.
    switch (rng() % 8) {
        case 0:
            s = uint64_t{1} << 39;
            break;
        case 1:
            s = (uint64_t{1} << 40) - 1;
            break;
        // Only the low eight bits vary above 2^39, so two such operands with equal exponents
        // nearly cancel when subtracted.
        case 2:
            s = (uint64_t{1} << 39) | (rng() & 0xFF);
            break;
        default:
            break;
    }
    int e = exponentLow + static_cast<int>(rng() % static_cast<uint64_t>(exponentHigh - exponentLow + 1));
    return {(rng() & 1) != 0, e, s};
}

TEST(Real6, ConversionGivesTheExampleBytes) {
    struct Case {
        int32_t n;
        std::array<uint8_t, 6> bytes;
    };
    // 10 is 1.25 x 2^3: the exponent byte is 129 + 3 = 0x84, and the fraction 0.25 sets 0x20 in
    // the top byte. The lowest int32 is -2^31, giving 129 + 31 = 0xA0 and only the sign bit.
    const Case cases[] = {
        {1, {0x81, 0, 0, 0, 0, 0}},      {2, {0x82, 0, 0, 0, 0, 0}},
        {10, {0x84, 0, 0, 0, 0, 0x20}},  {500000, {0x93, 0, 0, 0, 0x24, 0x74}},
        {0, {0, 0, 0, 0, 0, 0}},         {-1, {0x81, 0, 0, 0, 0, 0x80}},
        {-10, {0x84, 0, 0, 0, 0, 0xA0}}, {-2147483647 - 1, {0xA0, 0, 0, 0, 0, 0x80}},
    };
    for (const Case& c : cases) EXPECT_EQ(IntToReal6(c.n).bytes, c.bytes) << c.n;
    std::mt19937_64 rng(7);
    for (int i = 0; i < 2000; ++i) {
        int32_t n = static_cast<int32_t>(rng());
        // An int32 needs at most 32 significant bits, which fit in the real's 40 and the double's
        // 53, so exact equality is required.
        EXPECT_EQ(Real6ToDouble(IntToReal6(n)), static_cast<double>(n)) << n;
    }
}

TEST(Real6, SumsAndDifferencesAreTheNearestReal) {
    std::mt19937_64 rng(1993);
    for (int i = 0; i < 100000; ++i) {
        // Exponents close together, so that the exact sum fits the 128-bit check.
        Operand a = RandomOperand(rng, 80, 180);
        // With exponents at most 70 apart, the larger operand takes 40 + 70 = 110 bits after
        // alignment, and a carry makes 111.
        Operand b = RandomOperand(rng, std::max(1, a.exponent - 70), std::min(250, a.exponent + 70));
        bool subtract = rng() & 1;
        Real6 result = subtract ? Real6Subtract(a.real(), b.real()) : Real6Add(a.real(), b.real());
        // Turns a subtraction into an addition by flipping b's sign, so the exact result below
        // needs only the cases of like and unlike signs.
        bool bNegative = b.negative != subtract;
        int base = std::min(a.exponent, b.exponent);
        Wide x = Wide{a.significand} << (a.exponent - base), y = Wide{b.significand} << (b.exponent - base);
        Exact exact;
        exact.power = base;
        if (a.negative == bNegative) {
            exact = {a.negative, x + y, base};
        } else if (x >= y) {
            // With unlike signs the smaller magnitude is taken from the larger, whose sign the
            // result keeps. The order also matters because Wide is unsigned and would wrap.
            exact = {a.negative, x - y, base};
        } else {
            exact = {bNegative, y - x, base};
        }
        ASSERT_TRUE(IsNearest(result, exact.negative, exact, 1))
            << (subtract ? "subtract " : "add ") << a.exponent << ":" << a.significand << (a.negative ? "-" : "+")
            << " and " << b.exponent << ":" << b.significand << (b.negative ? "-" : "+");
    }
}

TEST(Real6, AFarSmallerOperandLeavesTheLargerOne) {
    std::mt19937_64 rng(42);
    for (int i = 0; i < 20000; ++i) {
        Operand a = RandomOperand(rng, 100, 255);
        // At 71 or more exponents apart, b is far less than half the spacing around a, so rounding
        // must give back a's exact bytes.
        Operand b = RandomOperand(rng, 1, a.exponent - 71);
        for (bool subtract : {false, true}) {
            Real6 sum = subtract ? Real6Subtract(a.real(), b.real()) : Real6Add(a.real(), b.real());
            ASSERT_EQ(sum.bytes, a.real().bytes);
            Real6 reversed = subtract ? Real6Subtract(b.real(), a.real()) : Real6Add(b.real(), a.real());
            // b - a becomes -a, whereas b + a stays a; hence the sign flips only for the
            // subtraction.
            ASSERT_EQ(reversed.bytes, (Operand{a.negative != subtract, a.exponent, a.significand}.real().bytes));
        }
    }
}

TEST(Real6, QuotientsAreTheNearestReal) {
    std::mt19937_64 rng(271828);
    for (int i = 0; i < 100000; ++i) {
        Operand a = RandomOperand(rng, 60, 200);
        Operand b = RandomOperand(rng, 60, 200);
        // The ratio of the significands lies between 1/2 and 2, so the quotient's exponent is this
        // value or one less. Skipping the extremes keeps clear of underflow and overflow, which
        // are tested on their own.
        if (a.exponent - b.exponent + 129 < 3 || a.exponent - b.exponent + 129 > 253) continue;
        Real6 q = Real6Divide(a.real(), b.real());
        // a / b = (Sa / Sb) x 2^(ea - eb): numerator Sa at power ea - eb + 168 over Sb.
        Exact n{false, a.significand, a.exponent - b.exponent + 168};
        ASSERT_TRUE(IsNearest(q, a.negative != b.negative, n, b.significand))
            << a.exponent << ":" << a.significand << " / " << b.exponent << ":" << b.significand;
    }
}

TEST(Real6, HalfAUnitRoundsTheMagnitudeUp) {
    const Real6 one = IntToReal6(1), minusOne = IntToReal6(-1);
    // The significand of a power of two: Make(false, 129 - k, hidden) is 2^-k, and hidden + 1 is
    // the next real up.
    const uint64_t hidden = uint64_t{1} << 39;
    struct Case {
        Real6 result;
        Real6 expected;
    };
    const Case cases[] = {
        // 1 + 2^-40 lies halfway between 1 and 1 + 2^-39.
        {Real6Add(one, Make(false, 129 - 40, hidden)), Make(false, 129, hidden + 1)},
        {Real6Add(minusOne, Make(true, 129 - 40, hidden)), Make(true, 129, hidden + 1)},
        // Just under half a unit stays.
        {Real6Add(one, Make(false, 129 - 41, (uint64_t{1} << 40) - 1)), one},
        // 2 - 2^-40 lies halfway between 2 - 2^-39 and 2: the magnitude goes up to 2.
        {Real6Subtract(IntToReal6(2), Make(false, 129 - 40, hidden)), IntToReal6(2)},
        // 2^40 + 1 has 41 bits: the cut-off 1 is half a unit.
        {Real6Add(Make(false, 129 + 40, hidden), one), Make(false, 129 + 40, hidden + 1)},
        {Real6Divide(IntToReal6(1234), IntToReal6(1234)), one},
        {Real6Divide(IntToReal6(-6), IntToReal6(3)), IntToReal6(-2)},
        {Real6Subtract(IntToReal6(5), IntToReal6(5)), Real6{}},
    };
    // Bytes are compared, not values, so 5 - 5 has to give the all-zero pattern and not just some
    // form of zero.
    for (const Case& c : cases) EXPECT_EQ(c.result.bytes, c.expected.bytes);
}

TEST(Real6, ComparisonOrdersValues) {
    std::mt19937_64 rng(5);
    for (int i = 0; i < 20000; ++i) {
        Real6 a = RandomOperand(rng, 120, 140).real(), b = RandomOperand(rng, 120, 140).real();
        // Random pairs would hardly ever be equal, so every third one is made so.
        if (i % 3 == 0) b = a;
        // A double holds 40-bit significands exactly, which makes its comparison a reliable
        // reference.
        double x = Real6ToDouble(a), y = Real6ToDouble(b);
        ASSERT_EQ(Real6Compare(a, b), x < y ? -1 : x > y ? 1 : 0);
    }
    // An exponent byte of 0 means zero whatever the other bytes hold, here a set sign bit and a
    // non-zero fraction.
    const Real6 negativeZero = Bytes({0, 1, 2, 3, 4, 0x85});
    EXPECT_EQ(Real6Compare(negativeZero, Real6{}), 0);
    EXPECT_EQ(Real6Compare(IntToReal6(-1), negativeZero), -1);
    EXPECT_EQ(Real6Compare(Real6Add(negativeZero, IntToReal6(3)), IntToReal6(3)), 0);
}

TEST(Real6, DivisionByZeroAndOverflowAreRuntimeErrors) {
    const Real6 largest = Make(false, 255, (uint64_t{1} << 40) - 1);
    struct Case {
        const char* what;
        std::function<void()> run;
        // The status expected from HeadlessRun; nullopt stands for a run that finishes without a
        // runtime error.
        std::optional<int> status;
    };
    const Case cases[] = {
        {"1 / 0", [] { Real6Divide(IntToReal6(1), Real6{}); }, 200},
        {"0 / 0", [] { Real6Divide(Real6{}, Real6{}); }, 200},
        {"largest + largest", [&] { Real6Add(largest, largest); }, 205},
        {"largest / 0.5", [&] { Real6Divide(largest, Real6Divide(IntToReal6(1), IntToReal6(2))); }, 205},
        {"largest + 1", [&] { Real6Add(largest, IntToReal6(1)); }, std::nullopt},
        {"tiny / large", [] { Real6Divide(Make(false, 1, uint64_t{1} << 39), IntToReal6(1 << 30)); }, std::nullopt},
    };
    for (const Case& c : cases) {
        HeadlessReset();
        EXPECT_EQ(HeadlessRun(c.run), c.status) << c.what;
    }
    // 2^-128 / 2^30 = 2^-158 is below the smallest exponent, so the quotient becomes zero without
    // an error.
    EXPECT_EQ(Real6Divide(Make(false, 1, uint64_t{1} << 39), IntToReal6(1 << 30)).bytes, Real6{}.bytes);
}

}  // namespace
