// The percentage bar's arithmetic, apart from its drawing so that it builds and is tested anywhere.
// Everything is computed in integers: a quotient like 1,523,275 / 2,795,000 = 0.545 is exact there,
// where a floating-point division lands a hair off the half and rounds the wrong way.
#pragma once

#include <cstdint>

struct TMeterReading {
    int32_t Percent;  // Done / Total x 100, rounded half to even
    int32_t Offset;   // Done / Total x Span, rounded half to even: where the done part ends, from the bar's left
};

// Numerator / Denominator rounded to the nearest integer, an exact half to the even one.
// Denominator > 0; the numerator may be negative.
int64_t RoundedQuotient(int64_t numerator, int64_t denominator);

// The meter's reading for Done of Total bytes over a bar of Span pixels. Total > 0. Nothing is
// clamped: Done > Total reads above 100 % and past the bar's end.
TMeterReading MeterReading(int32_t done, int32_t total, int32_t span);
