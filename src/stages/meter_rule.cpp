#include "stages/meter_rule.h"

int64_t RoundedQuotient(int64_t numerator, int64_t denominator) {
    // Floor division first, so the remainder is never negative.
    int64_t quotient = numerator / denominator;
    int64_t remainder = numerator % denominator;
    if (remainder < 0) {
        quotient -= 1;
        remainder += denominator;
    }
    const int64_t twice = 2 * remainder;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0)) quotient += 1;
    return quotient;
}

TMeterReading MeterReading(int32_t done, int32_t total, int32_t span) {
    // 32-bit counts times 100 or a pixel span stay far inside 64 bits.
    return TMeterReading{static_cast<int32_t>(RoundedQuotient(int64_t{done} * 100, total)),
                         static_cast<int32_t>(RoundedQuotient(int64_t{done} * span, total))};
}
