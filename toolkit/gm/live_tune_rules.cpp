/*
 * Turns measured frame rates into settings and sorts a snapshot result into one of the ApplyRule
 * cases. The quick tune and BetterSetting both build on SettingForFps, while MidpointSetting works
 * from the two settings alone. No function keeps state between calls.
 */
#include "toolkit/gm/live_tune_rules.h"

#include <algorithm>
#include <cmath>

namespace LiveTuneRules {

int RoundToInt(float value) { return static_cast<int>(std::nearbyint(value)); }

int ClampSetting(int setting) { return std::clamp(setting, kMinSetting, kMaxSetting); }

int SettingForFps(float fps, int targetFrameRate) {
    // At 30 fps with a target of 60 this is 30 * 9 / 60 + 1 = 5.5, which rounds to 6. The target
    // must not be zero.
    const float raw = fps * 9.0f / static_cast<float>(targetFrameRate) + 1.0f;
    return ClampSetting(RoundToInt(raw));
}

std::optional<int> QuickTuneSetting(float average, int targetFrameRate) {
    // A ratio of exactly 0.75 still gets a setting: 45 of 60 gives 7.75, so 8.
    if (average / static_cast<float>(targetFrameRate) > 0.75f) return std::nullopt;
    return SettingForFps(average, targetFrameRate);
}

int TargetAfterSnapshot(int targetFrameRate, float lastFps, int currentSetting) {
    // At setting 5 or below the limit doubles, so 40 fps counts as slow there but not at 6.
    const bool slow = lastFps <= static_cast<float>(kMinInitialFpsLimit) ||
                      (currentSetting <= 5 && lastFps <= static_cast<float>(kMinInitialFpsLimit * 2));
    return slow ? 30 : targetFrameRate;
}

ApplyRule ChooseRule(float toTarget, float increase, float prevFps) {
    const double target = toTarget;
    const double change = increase;
    if (toTarget > 0.9f) {
        // A negative prevFps rules out TryHigher, however large the increase.
        if (target > 0.95 && change > 0.3 && prevFps >= 0) return ApplyRule::TryHigher;
        return ApplyRule::TargetReached;
    }
    if (std::abs(change) < 0.05) return ApplyRule::NothingChanged;
    // The stricter bound must come first, or a drop of 0.3 would be taken as GoBackAndStay.
    if (change < -0.2) return ApplyRule::TryLower;
    if (change < -0.05) return ApplyRule::GoBackAndStay;
    return ApplyRule::GotBetter;
}

int MidpointSetting(int previousSetting, int currentSetting, int stepWhenSame) {
    // Settings 5 and 8 give 6.5, so 6. Settings 7 and 8 give 7.5, which rounds to the current 8,
    // so the step is applied.
    const int mid = RoundToInt(static_cast<float>((previousSetting + currentSetting) * 0.5));
    return mid == currentSetting ? currentSetting + stepWhenSame : mid;
}

int BetterSetting(float lastFps, int targetFrameRate, int currentSetting) {
    const int asked = SettingForFps(lastFps, targetFrameRate);
    return asked < currentSetting ? asked : currentSetting - 1;
}

}  // namespace LiveTuneRules
