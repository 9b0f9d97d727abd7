// The session reporter's stopwatch: foreground time on the frame loop's uncapped real-time clock
// (real time in the player, the manual clock in tests), plus the rounding its reports use.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/time.h"

class SessionStopwatch {
public:
    void Start() {
        if (_running) return;
        _running = true;
        _startedAt = Time::RealtimeSinceStartup();
    }
    void Stop() {
        if (!_running) return;
        _accumulated += Time::RealtimeSinceStartup() - _startedAt;
        _running = false;
    }
    // Stops and clears.
    void Reset() {
        _running = false;
        _accumulated = 0;
    }
    void Restart() {
        Reset();
        Start();
    }
    bool IsRunning() const { return _running; }
    double ElapsedSeconds() const {
        return _accumulated + (_running ? Time::RealtimeSinceStartup() - _startedAt : 0.0);
    }

private:
    double _accumulated = 0;
    double _startedAt = 0;
    bool _running = false;
};

// Seconds to the nearest whole second, halves to the even one (2.5 -> 2, 3.5 -> 4).
inline int32_t RoundSeconds(double seconds) { return static_cast<int32_t>(std::nearbyint(seconds)); }
