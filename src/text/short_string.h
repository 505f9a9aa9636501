// A string of at most N characters in N + 1 bytes: a length byte and the characters.
// The layout of every string field in the issue files, and the type of every bounded
// text line in memory (menu captions, page lines). Text longer than N is cut to N.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <size_t N>
struct ShortString {
    static_assert(N >= 1 && N <= 255);
    uint8_t length = 0;
    std::array<char, N> chars{};

    // The characters in use; a length byte beyond N (a damaged record) counts as N.
    std::string_view view() const { return {chars.data(), std::min<size_t>(length, N)}; }
    bool empty() const { return length == 0; }
    void clear() { length = 0; }
    void assign(std::string_view text) {
        const size_t n = std::min(text.size(), N);
        std::copy_n(text.data(), n, chars.data());
        length = static_cast<uint8_t>(n);
    }
    // Appends while there is room; returns false when the character was dropped.
    bool push_back(char c) {
        if (length >= N) return false;
        chars[length++] = c;
        return true;
    }
};
static_assert(sizeof(ShortString<35>) == 36 && alignof(ShortString<35>) == 1);
