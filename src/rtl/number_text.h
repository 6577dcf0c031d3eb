// Numbers as text without the C library's formatter, whose printf would otherwise be linked into
// the setup program whole for a handful of hexadecimal figures.
#pragma once

#include <cstdint>
#include <string>

// Value in upper-case hexadecimal, zero-padded to at least Digits digits (as "%0*X").
inline std::string HexText(uint32_t value, int digits) {
    std::string text;
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[value & 0xFu]);
        value >>= 4;
    } while (value != 0);
    if (int(text.size()) < digits) text.insert(0, size_t(digits) - text.size(), '0');
    return text;
}

// Value in decimal, zero-padded after its sign to at least Digits characters (as "%0*d").
inline std::string DecimalText(int value, int digits) {
    std::string text = std::to_string(value < 0 ? -int64_t(value) : int64_t(value));
    const int width = value < 0 ? digits - 1 : digits;
    if (int(text.size()) < width) text.insert(0, size_t(width) - text.size(), '0');
    return value < 0 ? "-" + text : text;
}
