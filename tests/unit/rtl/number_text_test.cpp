// Hexadecimal and zero-padded decimal figures, against what "%0*X" and "%0*d" print.
#include "rtl/number_text.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A value and the minimum digit count that is passed as the * width of "%0*X".
struct THexCase {
    uint32_t Value;
    int Digits;
};

TEST(NumberText, HexTextPrintsAsTheFormatWould) {
    // The width is a minimum: 0x123 in 2 digits prints three digits. A width of 0 pads nothing, so
    // 0 still prints as "0".
    const THexCase cases[] = {{0, 8},     {0, 2},           {0, 0},           {0xA, 2},         {0x1F, 2}, {0x7F, 2},
                              {0x123, 2}, {0xCBF43926u, 8}, {0xFFFFFFFFu, 8}, {0x2A94973Eu, 8}, {0x5, 8},  {0xABC, 0}};
    for (const THexCase& c : cases) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%0*X", c.Digits, static_cast<unsigned>(c.Value));
        EXPECT_EQ(HexText(c.Value, c.Digits), expected) << c.Value << " in " << c.Digits;
    }
}

TEST(NumberText, DecimalTextPrintsAsTheFormatWould) {
    // A negative value puts its sign before the zeros, so -12 in 5 digits is "-0012". The lowest
    // int is spelled -2147483647 - 1 so that it stays an int.
    for (int value : {0, 1, 4, 9, 10, 99, 100, 999, 1000, 123456, -1, -12, -2147483647 - 1}) {
        for (int digits : {0, 1, 3, 5}) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%0*d", digits, value);
            EXPECT_EQ(DecimalText(value, digits), expected) << value << " in " << digits;
        }
    }
}

}  // namespace
