/*
 * Adds a positive Unix time to the UTC epoch; other values give a minimum whose kind is
 * unspecified, not UTC.
 */
#include "toolkit/utils/date_time_extensions.h"

#include <stdexcept>

namespace DateTimeExtensions {

DateTime FromUnixTimestamp(int32_t timestamp) {
    if (timestamp <= 0) return DateTime::MinValue();
    return DateTime::UnixEpoch().Add(TimeSpan(timestamp * TimeSpan::TicksPerSecond));
}

DateTime FromUnixTimestamp(int64_t timestamp) {
    if (timestamp <= 0) return DateTime::MinValue();
    constexpr int64_t kMaxMilliseconds =
        (DateTime::MaxTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
    // Checked before the multiplication below, which could overflow 64 bits for a huge timestamp.
    if (timestamp > kMaxMilliseconds) throw std::out_of_range("Unix timestamp beyond the year 9999");
    return DateTime::UnixEpoch().Add(TimeSpan(timestamp * TimeSpan::TicksPerMillisecond));
}

}  // namespace DateTimeExtensions
