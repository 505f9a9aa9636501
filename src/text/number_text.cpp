// Numbers to text and back: ParseInt, IntToStr, RealToStr, FormatThousands.
#include <algorithm>
#include <cstddef>
#include <limits>

#include "text/text.h"

namespace {

// A whole number wide enough for any real times 10^255: the significand (40 bits), the
// power of ten (under 848 bits) and the largest exponent (87 bits).
struct WideNumber {
    // 34 limbs are 1,088 bits, above the 975 that the three parts add up to. The helpers drop
    // whatever passes the top limb, so this size must hold.
    std::array<uint32_t, 34> limb{};  // least significant first
};

// The 64-bit step cannot overflow: the largest limb times the largest factor plus the largest
// carry still fits.
void Multiply(WideNumber& n, uint32_t factor) {
    uint64_t carry = 0;
    for (auto& l : n.limb) {
        uint64_t v = uint64_t{l} * factor + carry;
        l = static_cast<uint32_t>(v);
        carry = v >> 32;
    }
}

// The shifts and the power of two take a count of bits, not below zero.
void ShiftLeft(WideNumber& n, unsigned bits) {
    const std::size_t words = bits / 32, rest = bits % 32;
    // From the top down, because each limb is built from lower ones that must not be overwritten
    // yet.
    for (std::size_t i = n.limb.size(); i-- > 0;) {
        uint64_t v = 0;
        if (i >= words) v = uint64_t{n.limb[i - words]} << rest;
        if (i > words && rest != 0) v |= uint64_t{n.limb[i - words - 1]} >> (32 - rest);
        n.limb[i] = static_cast<uint32_t>(v);
    }
}

// Runs from the bottom up, as it reads higher limbs. Bits shifted out are lost, so the result is
// cut down, not rounded.
void ShiftRight(WideNumber& n, unsigned bits) {
    const std::size_t size = n.limb.size(), words = bits / 32, rest = bits % 32;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t from = i + words;
        uint64_t v = 0;
        if (from < size) v = n.limb[from] >> rest;
        if (from + 1 < size && rest != 0) v |= uint64_t{n.limb[from + 1]} << (32 - rest);
        n.limb[i] = static_cast<uint32_t>(v);
    }
}

void AddPowerOfTwo(WideNumber& n, unsigned bit) {
    uint64_t carry = uint64_t{1} << (bit % 32);
    for (std::size_t i = bit / 32; i < n.limb.size() && carry != 0; ++i) {
        uint64_t v = uint64_t{n.limb[i]} + carry;
        n.limb[i] = static_cast<uint32_t>(v);
        carry = v >> 32;
    }
}

// Long division from the top limb, leaving the quotient in `n` and returning the remainder. The
// remainder stays below the divisor, so each partial quotient fits 32 bits.
uint32_t DivideBy(WideNumber& n, uint32_t divisor) {
    uint64_t remainder = 0;
    for (std::size_t i = n.limb.size(); i-- > 0;) {
        uint64_t v = remainder << 32 | n.limb[i];
        n.limb[i] = static_cast<uint32_t>(v / divisor);
        remainder = v % divisor;
    }
    return static_cast<uint32_t>(remainder);
}

bool IsZero(const WideNumber& n) {
    return std::all_of(n.limb.begin(), n.limb.end(), [](uint32_t l) { return l == 0; });
}

}  // namespace

// The whole text after the blanks and sign must be digits: a trailing blank, a lone sign or a
// value out of range gives 0.
int32_t ParseInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return 0;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
        // Allows one more than the largest positive value so that -2147483648 can be read; the
        // check after the sign refuses +2147483648. Testing at each digit also keeps long texts
        // from overflowing `value`.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return 0;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(value);
}

std::string IntToStr(int32_t n) { return std::to_string(n); }

// Works in whole numbers throughout, so the only rounding is the one at the end, whatever the
// number of decimals.
std::string RealToStr(const Real6& r, uint8_t decimals) {
    Real6Parts p = UnpackReal6(r);
    // n := the magnitude times 10^decimals, rounded to a whole number, halves upwards.
    WideNumber n;
    n.limb[0] = static_cast<uint32_t>(p.significand);
    n.limb[1] = static_cast<uint32_t>(p.significand >> 32);
    // Scaling comes before the right shift, which would otherwise discard the fraction's digits.
    for (int i = 0; i < decimals; ++i) Multiply(n, 10);
    if (p.significand != 0) {
        int power = p.exponent - 168;
        if (power >= 0) {
            ShiftLeft(n, static_cast<unsigned>(power));
        } else {
            // Adds half a unit before the cut. For 2.5 without decimals `power` is -38: adding
            // 2^37 and shifting by 38 gives 3.
            AddPowerOfTwo(n, static_cast<unsigned>(-power - 1));
            ShiftRight(n, static_cast<unsigned>(-power));
        }
    }
    std::string digits;  // least significant first
    while (!IsZero(n)) digits.push_back(static_cast<char>('0' + DivideBy(n, 10)));
    // Tested before the padding below, so -0.001 with two decimals gives "0.00" without a sign.
    // The padding guarantees a digit before the point: a lone 5 becomes "0.05".
    bool negative = p.negative && !digits.empty();
    while (digits.size() < static_cast<std::size_t>(decimals) + 1) digits.push_back('0');
    std::string text = negative ? "-" : "";
    for (std::size_t i = digits.size(); i-- > 0;) {
        text.push_back(digits[i]);
        // `digits` runs backwards, so index `decimals` is the units digit and the point follows
        // it.
        if (i == decimals && decimals > 0) text.push_back('.');
    }
    return text;
}

std::string FormatThousands(int32_t n) {
    std::string s = IntToStr(n);
    // Groups of three counted from the right, among the digits only: a sign stays in front.
    std::size_t firstDigit = s[0] == '-' ? 1 : 0;
    std::string out;
    for (std::size_t i = firstDigit; i < s.size(); ++i) {
        // Counts the digits left including this one: in 1234567 commas go in at 6 and 3. The first
        // digit is exempt, or 123 would become ",123".
        std::size_t fromRight = s.size() - i;
        if (i > firstDigit && fromRight % 3 == 0) out.push_back(',');
        out.push_back(s[i]);
    }
    return s.substr(0, firstDigit) + out;
}
