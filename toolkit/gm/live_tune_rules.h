// The live tuner's arithmetic as pure functions: the setting a frame rate asks for, the quick
// tune, and which rule a snapshot result falls under. Settings run from 1 (half resolution) to 10.
#pragma once

#include <optional>

namespace LiveTuneRules {

inline constexpr int kMinSetting = 1;
inline constexpr int kMaxSetting = 10;
inline constexpr int kMinInitialFpsLimit = 20;

// The engine's round-to-int: halves go to the even integer (2.5 -> 2, 5.5 -> 6).
int RoundToInt(float value);
int ClampSetting(int setting);

// clamp(round(fps * 9 / target + 1), 1, 10), in single precision.
int SettingForFps(float fps, int targetFrameRate);
// The setting a quick measurement asks for; none when average / target is above 0.75.
std::optional<int> QuickTuneSetting(float average, int targetFrameRate);
// The target after a snapshot: 30 for slow devices (never back to 60).
int TargetAfterSnapshot(int targetFrameRate, float lastFps, int currentSetting);

enum class ApplyRule {
    TryHigher,       // a: target reached with a big jump; the midpoint, or one higher
    TargetReached,   // b: final
    NothingChanged,  // c: final
    TryLower,        // d: much worse; the midpoint, or one lower
    GoBackAndStay,   // e: a little worse; back to the previous setting, final
    GotBetter,       // f: better but short of the target
};

// toTarget = last / target, increase = (last - prev) / target, both single precision. The
// comparison with 0.9 is made in single precision, the others in double on the float values.
ApplyRule ChooseRule(float toTarget, float increase, float prevFps);

// Rules a and d: round((previous + current) * 0.5), moved one step up (a) or down (d) when that
// is the current setting.
int MidpointSetting(int previousSetting, int currentSetting, int stepWhenSame);
// Rule f: the setting the last rate asks for when lower than the current, else one lower.
int BetterSetting(float lastFps, int targetFrameRate, int currentSetting);

}  // namespace LiveTuneRules
