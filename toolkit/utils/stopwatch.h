// A stopwatch on the engine's real-time clock (uncapped, unaffected by the time scale), so
// measured durations follow the frame loop's clock: real time in the player, manual in tests.
#pragma once

class Stopwatch {
public:
    static Stopwatch StartNew();

    void Start();  // does nothing while running
    void Stop();   // does nothing while stopped
    void Reset();  // stops and clears
    void Restart();

    bool IsRunning() const { return _running; }
    // Seconds accumulated over every running stretch since the last reset.
    double ElapsedSeconds() const;

private:
    double _accumulated = 0;
    double _startedAt = 0;
    bool _running = false;
};
