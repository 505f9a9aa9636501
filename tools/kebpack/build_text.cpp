// The issue builder's 6-byte real, its counts for messages, and the error list.
#include <cmath>
#include <cstdio>

#include "build_issue.h"

void AddError(BuildErrors& errors, const std::filesystem::path& file, std::string_view where, std::string_view what) {
    std::string message = file.string();
    if (!where.empty()) {
        // A line number joins the file name with a colon; a field name follows ": ".
        message += (where.front() >= '0' && where.front() <= '9') ? ":" : ": ";
        message += where;
    }
    message += ": ";
    message += what;
    errors.messages.push_back(std::move(message));
}

bool Real6FromDouble(double value, std::array<uint8_t, 6>& real) {
    real.fill(0);
    if (!std::isfinite(value)) return false;
    if (value == 0.0) return true;
    const bool negative = value < 0;
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    // value = (2 * mantissa) * 2^(exponent - 1), 2 * mantissa in [1, 2).
    const int biased = exponent - 1 + 129;
    if (biased < 1 || biased > 255) return false;
    const double scaled = (2.0 * mantissa - 1.0) * 549755813888.0;  // 2^39
    const double whole = std::floor(scaled);
    if (whole != scaled) return false;
    auto fraction = static_cast<uint64_t>(whole);
    if (negative) fraction |= uint64_t{1} << 39;
    real[0] = static_cast<uint8_t>(biased);
    for (size_t k = 1; k <= 5; ++k) real[k] = static_cast<uint8_t>(fraction >> (8 * (k - 1)));
    return true;
}

std::string Grouped(int64_t n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: 1234567 gets one with 6 and
        // with 3 left, giving 1,234,567. The i > 0 test keeps 123 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}
