// Compact score texts: cut (never rounded up) to one decimal, the decimal dropped when it is 0,
// grouped below 10000 with the separator turned into a point, both widths down to their smallest.
#include "game/screens/kilo_formatter.h"

#include <gtest/gtest.h>

#include <climits>

// Two tables check the two overloads, and the type of the table's number picks which one runs. The
// rows sit on both sides of each change of unit, and negative numbers must mirror the positive
// ones.
TEST(KiloFormatter, IntsReadAsGroupedDigitsThenThousandsMillionsAndBillions) {
    struct Case {
        int32_t num;
        const char* text;
    };
    // 10099 is 10.099 thousand, cut to 10.0 and shown as "10K"; 10100 is the first to show
    // "10.1K". INT32_MIN has no positive counterpart in 32 bits, so plain negation would overflow.
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1.000"},
        {1234, "1.234"},
        {9999, "9.999"},
        {10000, "10K"},
        {10050, "10K"},
        {10099, "10K"},
        {10100, "10.1K"},
        {12345, "12.3K"},
        {999999, "999.9K"},
        {1000000, "1M"},
        {1560000, "1.5M"},
        {1999999, "1.9M"},
        {999999999, "999.9M"},
        {1000000000, "1B"},
        {INT32_MAX, "2.1B"},
        {-1, "-1"},
        {-1234, "-1.234"},
        {-9999, "-9.999"},
        {-10000, "-10K"},
        {-12345, "-12.3K"},
        {-1560000, "-1.5M"},
        {INT32_MIN, "-2.1B"},
    };
    for (const Case& c : cases) EXPECT_EQ(KiloFormatter::KiloFormat(c.num), c.text) << c.num;
}

TEST(KiloFormatter, LongsAddTrillions) {
    struct Case {
        int64_t num;
        const char* text;
    };
    // Trillions are the last unit, so INT64_MAX gives 9223372.03, cut to "9223372T" with no
    // grouping of its digits.
    const Case cases[] = {
        {int64_t{1450}, "1.450"},          {int64_t{12345}, "12.3K"},      {int64_t{2147483647}, "2.1B"},
        {int64_t{999999999999}, "999.9B"}, {int64_t{1000000000000}, "1T"}, {int64_t{1999999999999}, "1.9T"},
        {INT64_MAX, "9223372T"},           {int64_t{-9999}, "-9.999"},     {int64_t{-10000}, "-10K"},
        {INT64_MIN, "-9223372T"},
    };
    for (const Case& c : cases) EXPECT_EQ(KiloFormatter::KiloFormat(c.num), c.text) << c.num;
}
