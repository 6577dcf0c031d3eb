// The meter's reading: percentage and bar offset, rounded half to even in integers.
#include "stages/meter_rule.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

namespace {

constexpr int32_t Assembly = 2795000;  // the assembly stage's 100 %

struct Case {
    const char* name;
    int32_t done, total, span;
    int32_t percent, offset;
};

// A span of 326 pixels is the stage dialogs' bar at 800 x 600; 200 makes the offsets easy to read.
const Case Cases[] = {
    {"nothing done", 0, Assembly, 326, 0, 0},
    {"all done", Assembly, Assembly, 326, 100, 326},
    {"half a percent rounds down to 0", 5, 1000, 200, 0, 1},
    {"one and a half rounds up to 2", 15, 1000, 200, 2, 3},
    {"two and a half rounds down to 2", 25, 1000, 200, 2, 5},
    {"three and a half rounds up to 4", 35, 1000, 200, 4, 7},
    {"just above a half rounds up", 5001, 1000000, 200, 1, 1},
    {"just below a half rounds down", 4999, 1000000, 200, 0, 1},
    // 54.5 % and 57.5 % of the assembly total exactly; floating point gives 55 and 57.
    {"54.5 % of the assembly total", 1523275, Assembly, 200, 54, 109},
    {"57.5 % of the assembly total", 1607125, Assembly, 200, 58, 115},
    {"more than the total", 3354000, Assembly, 326, 120, 391},
    {"a span's exact half pixel to even", 1, 4, 2, 25, 0},
    {"a failed write's minus one", -1, Assembly, 326, 0, 0},
    {"minus one and a half to even", -3, 200, 100, -2, -2},
};

class MeterReadingTable : public testing::TestWithParam<Case> {};

TEST_P(MeterReadingTable, PercentAndOffset) {
    const Case& c = GetParam();
    const TMeterReading reading = MeterReading(c.done, c.total, c.span);
    EXPECT_EQ(reading.Percent, c.percent);
    EXPECT_EQ(reading.Offset, c.offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeterReadingTable, testing::ValuesIn(Cases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

TEST(RoundedQuotient, HalvesGoToTheEvenNeighbourOnBothSides) {
    const struct {
        int64_t n, d, want;
    } rows[] = {
        {1, 2, 0},   {3, 2, 2},  {5, 2, 2},   {7, 2, 4}, {-1, 2, 0}, {-3, 2, -2}, {-5, 2, -2},
        {-7, 2, -4}, {-1, 3, 0}, {-2, 3, -1}, {2, 3, 1}, {1, 3, 0},  {0, 7, 0},   {14, 7, 2},
    };
    for (const auto& r : rows) EXPECT_EQ(RoundedQuotient(r.n, r.d), r.want) << r.n << " / " << r.d;
}

TEST(RoundedQuotient, FloatingPointGetsTheExactHalvesWrong) {
    // Why the rule is in integers: the double quotient of these halves is not a half.
    EXPECT_EQ(std::nearbyint(1523275.0 / Assembly * 100.0), 55.0);
    EXPECT_EQ(RoundedQuotient(int64_t{1523275} * 100, Assembly), 54);
    EXPECT_EQ(std::nearbyint(1607125.0 / Assembly * 100.0), 57.0);
    EXPECT_EQ(RoundedQuotient(int64_t{1607125} * 100, Assembly), 58);
}

}  // namespace
