/*
 * Fixes a wall-clock base once and adds the engine's running time to it.
 */
#include "toolkit/navigation/nav_clock.h"

#include "platform/core/time.h"

DateTime NavClock::UtcNow() {
    // With the wall clock at 12:00:30 and 30 s since startup, the base is 12:00:00.
    static const DateTime base = DateTime::UtcNow().AddSeconds(-Time::RealtimeSinceStartup());
    return base.AddSeconds(Time::RealtimeSinceStartup());
}
