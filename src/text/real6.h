// The 6-byte software real in which every score is held.
//
// Byte 0 is the exponent biased by 129 (0 means the value 0, whatever the other bytes
// hold); bytes 1..5 hold a 39-bit fraction in bits 0..38 (byte 1 least significant) and
// the sign in bit 7 of byte 5. The value is (-1)^sign x (1 + f / 2^39) x 2^(e - 129).
// Every arithmetic result is rounded to the 40-bit significand (hidden bit and
// fraction): a remainder of half a unit of the last place or more rounds the magnitude
// up. Division by zero is runtime error 200, a result too large for the exponent is
// runtime error 205; a result too small for it is 0.
#pragma once

#include <array>
#include <cstdint>

struct Real6 {
    std::array<uint8_t, 6> bytes{};  // in memory and file order
};

Real6 IntToReal6(int32_t n);  // exact
Real6 Real6Add(const Real6& a, const Real6& b);
Real6 Real6Subtract(const Real6& a, const Real6& b);
Real6 Real6Divide(const Real6& a, const Real6& b);
// -1, 0 or 1 as a is below, equal to or above b. Zero compares equal to zero whatever
// its sign bit.
int Real6Compare(const Real6& a, const Real6& b);
// The value as a double; exact, since 40 bits and the exponent range fit a double.
double Real6ToDouble(const Real6& r);

// The parts of a non-zero real: value = (-1)^negative x significand x 2^(exponent - 168),
// with the significand in 2^39 .. 2^40 - 1. For zero, the significand is 0.
struct Real6Parts {
    bool negative = false;
    int exponent = 0;  // the biased exponent byte
    uint64_t significand = 0;
};
Real6Parts UnpackReal6(const Real6& r);
