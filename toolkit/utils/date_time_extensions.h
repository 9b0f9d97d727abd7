// Unix time to DateTime. Mind the units: the 32-bit form takes seconds, the 64-bit form
// milliseconds (the GM server sends milliseconds as a 64-bit number).
#pragma once

#include <cstdint>

#include "toolkit/utils/date_time.h"

namespace DateTimeExtensions {

// Seconds since 1970-01-01 UTC; 0 or less gives DateTime::MinValue().
DateTime FromUnixTimestamp(int32_t timestamp);
// Milliseconds since 1970-01-01 UTC; 0 or less gives DateTime::MinValue(). Throws
// std::out_of_range beyond the year 9999.
DateTime FromUnixTimestamp(int64_t timestamp);

}  // namespace DateTimeExtensions
