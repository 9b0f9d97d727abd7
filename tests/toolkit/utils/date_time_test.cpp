// DateTime ticks and calendar fields, and the two Unix-time conversions (seconds vs milliseconds).
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "toolkit/utils/date_time_extensions.h"

using DateTimeExtensions::FromUnixTimestamp;

// Checks the conversion from Unix time and the DateTime arithmetic beneath it. The argument's type
// picks the unit: a 32-bit value counts seconds and a 64-bit one milliseconds, so 1 lands one
// second or one millisecond after the epoch. Zero and negative input give tick 0 with an
// unspecified kind, while positive results are UTC. The later tests cover calendar fields, leap
// years and the limits at both ends of the range.
TEST(DateTimeExtensions, IntTakesSecondsLongTakesMillisecondsAndNonPositiveGivesTheMinimum) {
    const int64_t epoch = DateTime::UnixEpochTicks;
    struct Case {
        DateTime result;
        int64_t ticks;
        DateTimeKind kind;
    };
    const Case cases[] = {
        {FromUnixTimestamp(1), epoch + TimeSpan::TicksPerSecond, DateTimeKind::Utc},
        {FromUnixTimestamp(int64_t{1}), epoch + TimeSpan::TicksPerMillisecond, DateTimeKind::Utc},
        {FromUnixTimestamp(0), 0, DateTimeKind::Unspecified},
        {FromUnixTimestamp(int64_t{0}), 0, DateTimeKind::Unspecified},
        {FromUnixTimestamp(-5), 0, DateTimeKind::Unspecified},
        {FromUnixTimestamp(int64_t{-5}), 0, DateTimeKind::Unspecified},
        {FromUnixTimestamp(std::numeric_limits<int32_t>::max()),
         epoch + 2147483647LL * TimeSpan::TicksPerSecond, DateTimeKind::Utc},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].result.Ticks(), cases[i].ticks) << "case " << i;
        EXPECT_EQ(cases[i].result.Kind(), cases[i].kind) << "case " << i;
    }
    // The value splits into 1700000000 seconds and 123 milliseconds. The text stops at seconds, so
    // the remainder is checked separately.
    EXPECT_EQ(FromUnixTimestamp(int64_t{1700000000123}).ToString(), "11/14/2023 22:13:20");
    EXPECT_EQ(FromUnixTimestamp(int64_t{1700000000123}).Millisecond(), 123);
}

TEST(DateTimeExtensions, MillisecondsBeyondTheYear9999AreRefused) {
    EXPECT_THROW(FromUnixTimestamp(std::numeric_limits<int64_t>::max()), std::out_of_range);
    // This is the last millisecond of the year 9999. A millisecond has 10000 ticks and the
    // conversion lands on its first, which is 9999 before the last tick.
    EXPECT_EQ(FromUnixTimestamp(int64_t{253402300799999}).Ticks(), DateTime::MaxTicks - 9999);
}

TEST(DateTime, CalendarFieldsAndTicksAgree) {
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);

    const DateTime leap(2024, 2, 29, 13, 5, 9, 250, DateTimeKind::Utc);
    EXPECT_EQ(leap.ToString(), "02/29/2024 13:05:09");
    // 86400 seconds are one day, and the day after February 29 is March 1.
    EXPECT_EQ(leap.AddSeconds(86400).ToString(), "03/01/2024 13:05:09");
    EXPECT_EQ(leap.Millisecond(), 250);
    EXPECT_EQ(leap.Kind(), DateTimeKind::Utc);

    const DateTime last = DateTime::MaxValue();
    EXPECT_EQ(last.ToString(), "12/31/9999 23:59:59");
    EXPECT_EQ(DateTime::MinValue().ToString(), "01/01/0001 00:00:00");
    EXPECT_EQ((DateTime(2000, 1, 2) - DateTime(2000, 1, 1)).TotalSeconds(), 86400.0);
}

TEST(DateTime, ImpossibleDatesAndOverflowThrow) {
    // 2023 is not divisible by 4. 1900 is divisible by 100 but not by 400, so it is no leap year
    // either, while 2000 is.
    EXPECT_THROW(DateTime(2023, 2, 29), std::out_of_range);
    EXPECT_THROW(DateTime(1900, 2, 29), std::out_of_range);
    EXPECT_NO_THROW(DateTime(2000, 2, 29));
    // The maximum is the last representable tick, so even one millisecond more overflows.
    EXPECT_THROW(DateTime::MaxValue().AddMilliseconds(1), std::out_of_range);
    EXPECT_THROW(DateTime::MinValue().AddSeconds(-1), std::out_of_range);
    EXPECT_THROW(DateTime(-1), std::out_of_range);
}

TEST(DateTime, UtcNowIsAfterTheEpochAndUtc) {
    const DateTime now = DateTime::UtcNow();
    EXPECT_GT(now, DateTime(2020, 1, 1));
    EXPECT_EQ(now.Kind(), DateTimeKind::Utc);
}
