// Frame time: the pure step from elapsed real time to a frame's deltas and fixed steps, the
// clocks the frame loop reads, and the Time facade components read.
#pragma once

#include <chrono>
#include <cstdint>

struct FrameTimingSettings {
    double timeScale = 1.0;
    double fixedDeltaTime = 0.02;
    double maximumDeltaTime = 1.0 / 3.0;
};

// What the frame loop carries from one frame to the next.
struct FrameTimingState {
    double time = 0;          // scaled game time
    double unscaledTime = 0;  // real time, capped per frame like the scaled clock
    double realtime = 0;      // real time, never capped
    double fixedTime = 0;     // scaled time up to which fixed steps have run
};

struct FrameTiming {
    int fixedSteps = 0;
    double deltaTime = 0;          // scaled, capped at maximumDeltaTime before scaling
    double unscaledDeltaTime = 0;  // real, capped at maximumDeltaTime
    double realDelta = 0;          // real, uncapped
};

// Advances the state by one frame of `elapsedReal` seconds. Fixed steps catch up with scaled
// time, so none run while the time scale is 0.
FrameTiming AdvanceFrameTiming(FrameTimingState& state, double elapsedReal,
                               const FrameTimingSettings& settings);

// Where the frame loop gets real time from.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;  // seconds
};

// Real time for the player.
class SteadyClock final : public Clock {
public:
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

// Time that moves only when told: tests and headless runs.
class ManualClock final : public Clock {
public:
    double Now() const override { return _now; }
    void Advance(double seconds) { _now += seconds; }

private:
    double _now = 0;
};

// The frame's clocks, as components read them. During fixed steps DeltaTime is the fixed step.
class Time {
public:
    static double TimeSinceStart() { return s_state.time; }  // scaled
    static double UnscaledTime() { return s_state.unscaledTime; }
    static double RealtimeSinceStartup() { return s_state.realtime; }
    static double FixedTime() { return s_state.fixedTime; }
    static float DeltaTime() {
        return s_inFixedStep ? FixedDeltaTime() : static_cast<float>(s_frame.deltaTime);
    }
    static float UnscaledDeltaTime() { return static_cast<float>(s_frame.unscaledDeltaTime); }
    static float FixedDeltaTime() { return static_cast<float>(s_settings.fixedDeltaTime); }
    static void SetFixedDeltaTime(float seconds);
    static float TimeScale() { return static_cast<float>(s_settings.timeScale); }
    static void SetTimeScale(float scale);
    static float MaximumDeltaTime() { return static_cast<float>(s_settings.maximumDeltaTime); }
    static void SetMaximumDeltaTime(float seconds);
    static int64_t FrameCount() { return s_frameCount; }
    static bool InFixedTimeStep() { return s_inFixedStep; }

private:
    friend class Engine;
    static inline FrameTimingSettings s_settings;
    static inline FrameTimingState s_state;
    static inline FrameTiming s_frame;
    static inline int64_t s_frameCount = 0;
    static inline bool s_inFixedStep = false;
};
