// UTC time that advances with the engine's real-time clock, so a manual clock drives it in tests
// and the wall clock's jumps do not reach the navigation timers.
#pragma once

#include "toolkit/utils/date_time.h"

namespace NavClock {
// The wall clock at first use, plus the engine's real time since then.
DateTime UtcNow();
}  // namespace NavClock
