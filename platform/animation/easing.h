// Easing curves: pure functions of normalised time t in [0, 1] with exact ends, f(0) = 0 and
// f(1) = 1 (back and elastic overshoot in between).
#pragma once

#include <cstdint>

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

namespace Easing {
// Overshoot of the back curves.
inline constexpr float kBackOvershoot = 1.70158f;

// The curve's value at t; t outside [0, 1] is clamped.
float Evaluate(Ease ease, float t);
const char* Name(Ease ease);
}  // namespace Easing
