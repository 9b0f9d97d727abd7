/*
 * Converts between calendar fields and a single count of 100 ns ticks. The field constructor turns
 * a checked date into days, then seconds, then ticks, and Date goes back from ticks to days to
 * year, month and day. The two day helpers count from 1970, so both directions shift by
 * kDaysFromYearOneToUnixEpoch. Values outside the years 1 to 9999 throw instead of wrapping.
 */
#include "toolkit/utils/date_time.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int64_t kDaysFromYearOneToUnixEpoch = DateTime::UnixEpochTicks / TimeSpan::TicksPerDay;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is taken to begin in March, which puts the leap day at its end: January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down: -1 becomes -400
    // / 400 = -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 and doe 135080 give 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct YearMonthDay {
    int64_t year;
    unsigned month, day;
};

constexpr YearMonthDay CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before dividing by 365, so the era's last day, 146096, gives (146096
    // - 100 + 4 - 1) / 365 = 399 and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Month 0 is March, so 10 and 11 are January and February, which get their calendar year back
    // through the + 1 below.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

static_assert(DaysFromCivil(1, 1, 1) == -kDaysFromYearOneToUnixEpoch);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : _ticks(ticks), _kind(kind) {
    if (ticks < MinTicks || ticks > MaxTicks) throw std::out_of_range("date-time ticks out of range");
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
    : _kind(kind) {
    // The order matters: DaysInMonth indexes its table by month, so the month must have passed its
    // range check first.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw std::out_of_range("date-time fields out of range");
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                         kDaysFromYearOneToUnixEpoch;
    const int64_t seconds = ((days * 24 + hour) * 60 + minute) * 60 + second;
    _ticks = seconds * TimeSpan::TicksPerSecond + millisecond * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::UtcNow() {
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return DateTime(UnixEpochTicks + since / 100, DateTimeKind::Utc);
}

int64_t DateTime::CheckedAdd(int64_t ticks) const {
    // The limit is moved rather than the sum tested: at MaxTicks, adding 1 compares MaxTicks with
    // MaxTicks - 1 and throws.
    if ((ticks > 0 && _ticks > MaxTicks - ticks) || (ticks < 0 && _ticks < MinTicks - ticks))
        throw std::out_of_range("date-time arithmetic out of range");
    return _ticks + ticks;
}

DateTime::Civil DateTime::Date() const {
    const YearMonthDay ymd = CivilFromDays(_ticks / TimeSpan::TicksPerDay - kDaysFromYearOneToUnixEpoch);
    return {static_cast<int>(ymd.year), static_cast<int>(ymd.month), static_cast<int>(ymd.day)};
}

int DateTime::Year() const { return Date().year; }
int DateTime::Month() const { return Date().month; }
int DateTime::Day() const { return Date().day; }

std::string DateTime::ToString() const {
    const Civil d = Date();
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", d.month, d.day, d.year, Hour(),
                  Minute(), Second());
    return text;
}
