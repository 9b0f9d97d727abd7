/*
 * Turns elapsed real time into capped and scaled deltas, advances the caller's clocks and counts
 * the fixed steps due; the setters guard the settings Time reads.
 */
#include "platform/core/time.h"

#include <algorithm>
#include <cmath>

FrameTiming AdvanceFrameTiming(FrameTimingState& state, double elapsedReal,
                               const FrameTimingSettings& settings) {
    FrameTiming frame;
    frame.realDelta = std::max(0.0, elapsedReal);
    frame.unscaledDeltaTime = std::min(frame.realDelta, settings.maximumDeltaTime);
    frame.deltaTime = frame.unscaledDeltaTime * std::max(0.0, settings.timeScale);

    state.realtime += frame.realDelta;
    state.unscaledTime += frame.unscaledDeltaTime;
    state.time += frame.deltaTime;

    // A tiny tolerance keeps 0.1 s of 0.02 s steps at five steps despite rounding.
    if (settings.fixedDeltaTime > 0) {
        const double eps = 1e-9;
        // With the default settings, a 0.5 s stall from zero is capped to a third of a second, so
        // 16 steps run (0.32 s) and the remaining 0.0133 s counts towards a later frame.
        while (state.fixedTime + settings.fixedDeltaTime <= state.time + eps) {
            state.fixedTime += settings.fixedDeltaTime;
            ++frame.fixedSteps;
        }
    }
    return frame;
}

void Time::SetFixedDeltaTime(float seconds) {
    if (seconds > 0) s_settings.fixedDeltaTime = seconds;
}

void Time::SetTimeScale(float scale) { s_settings.timeScale = std::max(0.0f, scale); }

void Time::SetMaximumDeltaTime(float seconds) {
    if (seconds > 0) s_settings.maximumDeltaTime = seconds;
}
