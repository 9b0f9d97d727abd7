// Calendar time as 64-bit ticks of 100 ns since midnight, 1 January of year 1 (proleptic
// Gregorian), with a kind (unspecified, UTC, local), and the difference of two such times.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

enum class DateTimeKind { Unspecified, Utc, Local };

class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 1'000 * TicksPerMillisecond;
    static constexpr int64_t TicksPerDay = 86'400 * TicksPerSecond;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : _ticks(ticks) {}
    static constexpr TimeSpan FromSeconds(double seconds) {
        return TimeSpan(static_cast<int64_t>(seconds * TicksPerSecond));
    }

    constexpr int64_t Ticks() const { return _ticks; }
    constexpr double TotalSeconds() const { return static_cast<double>(_ticks) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(_ticks) / TicksPerMillisecond; }

    constexpr auto operator<=>(const TimeSpan&) const = default;

private:
    int64_t _ticks = 0;
};

class DateTime {
public:
    static constexpr int64_t MinTicks = 0;
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // the last tick of 31 December 9999
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

    // The minimum value: 0001-01-01 00:00:00, kind unspecified.
    constexpr DateTime() = default;
    // Throws std::out_of_range outside [MinTicks, MaxTicks].
    explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // Throws std::out_of_range for a date or time that does not exist.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static constexpr DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }
    static DateTime UnixEpoch() { return DateTime(UnixEpochTicks, DateTimeKind::Utc); }
    // The device's wall clock.
    static DateTime UtcNow();

    constexpr int64_t Ticks() const { return _ticks; }
    constexpr DateTimeKind Kind() const { return _kind; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(_ticks / (3'600 * TimeSpan::TicksPerSecond) % 24); }
    int Minute() const { return static_cast<int>(_ticks / (60 * TimeSpan::TicksPerSecond) % 60); }
    int Second() const { return static_cast<int>(_ticks / TimeSpan::TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(_ticks / TimeSpan::TicksPerMillisecond % 1'000); }

    // Same kind; throws std::out_of_range when the result leaves the representable range.
    DateTime Add(TimeSpan span) const { return DateTime(CheckedAdd(span.Ticks()), _kind); }
    DateTime AddSeconds(double seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }
    DateTime AddMilliseconds(double milliseconds) const {
        return Add(TimeSpan(static_cast<int64_t>(milliseconds * TimeSpan::TicksPerMillisecond)));
    }

    // The culture-invariant general pattern: "MM/dd/yyyy HH:mm:ss".
    std::string ToString() const;

    // Comparison looks at the ticks only, whatever the kinds.
    constexpr bool operator==(const DateTime& o) const { return _ticks == o._ticks; }
    constexpr auto operator<=>(const DateTime& o) const { return _ticks <=> o._ticks; }
    friend TimeSpan operator-(const DateTime& a, const DateTime& b) { return TimeSpan(a._ticks - b._ticks); }

private:
    int64_t _ticks = 0;
    DateTimeKind _kind = DateTimeKind::Unspecified;

    int64_t CheckedAdd(int64_t ticks) const;
    struct Civil {
        int year, month, day;
    };
    Civil Date() const;
};
