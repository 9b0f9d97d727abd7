/*
 * Turns normalised time into an eased value with one closed formula per curve. Evaluate pins both
 * ends and hands the range between them to Curve, which relies on it: the circular forms take
 * square roots that would go negative beyond it. The bounce curves are built from OutBounce,
 * mirrored or halved. Nothing here keeps state between calls.
 */
#include "platform/animation/easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kC1 = Easing::kBackOvershoot;
constexpr float kC2 = kC1 * 1.525f;
// One more than kC1, so that InBack ends at kC3 - kC1 = 1.
constexpr float kC3 = kC1 + 1.0f;
// Multiplies 10t in the elastic forms: one swing takes 3 units of it, 0.3 of the whole time. kC5
// multiplies 20t, so its swing takes 4.5 / 20 = 0.225.
constexpr float kC4 = 2.0f * kPi / 3.0f;
constexpr float kC5 = 2.0f * kPi / 4.5f;

// Four parabolas that meet at 1. n is d squared, so the first reaches 1 at t = 1/d. Each later one
// is centred by its shift and raised by its constant: in the second, half a span is 0.5/d, and n *
// (0.5/d)^2 = 0.25 on top of 0.75 gives 1 again.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float Curve(Ease ease, float t) {
    using std::pow, std::sin, std::cos, std::sqrt;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - cos(t * kPi / 2);
        case Ease::OutSine:
            return sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The second half is the first turned about the middle, since -2t + 2 is twice the
            // time left: at 0.75 it is 0.5, giving 1 - 0.25 / 2 = 0.875. The other InOut power
            // curves follow the same pattern.
            return t < 0.5f ? 2 * t * t : 1 - pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1 - pow(1 - t, 4.0f);
        case Ease::InOutQuart:
            return t < 0.5f ? 8 * pow(t, 4.0f) : 1 - pow(-2 * t + 2, 4.0f) / 2;
        case Ease::InQuint:
            return pow(t, 5.0f);
        case Ease::OutQuint:
            return 1 - pow(1 - t, 5.0f);
        case Ease::InOutQuint:
            return t < 0.5f ? 16 * pow(t, 5.0f) : 1 - pow(-2 * t + 2, 5.0f) / 2;
        case Ease::InExpo:
            return pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return 1 - pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? pow(2.0f, 20 * t - 10) / 2 : (2 - pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - sqrt(1 - t * t);
        case Ease::OutCirc:
            return sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - sqrt(1 - pow(2 * t, 2.0f))) / 2
                            : (sqrt(1 - pow(-2 * t + 2, 2.0f)) + 1) / 2;
        case Ease::InBack:
            return kC3 * t * t * t - kC1 * t * t;
        case Ease::OutBack:
            return 1 + kC3 * pow(t - 1, 3.0f) + kC1 * pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (pow(2 * t, 2.0f) * ((kC2 + 1) * 2 * t - kC2)) / 2
                            : (pow(2 * t - 2, 2.0f) * ((kC2 + 1) * (t * 2 - 2) + kC2) + 2) / 2;
        case Ease::InElastic:
            return -pow(2.0f, 10 * t - 10) * sin((t * 10 - 10.75f) * kC4);
        case Ease::OutElastic:
            return pow(2.0f, -10 * t) * sin((t * 10 - 0.75f) * kC4) + 1;
        case Ease::InOutElastic:
            return t < 0.5f ? -(pow(2.0f, 20 * t - 10) * sin((20 * t - 11.125f) * kC5)) / 2
                            : (pow(2.0f, -20 * t + 10) * sin((20 * t - 11.125f) * kC5)) / 2 + 1;
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // Reached by a value outside the enum, which then eases linearly.
    return t;
}

}  // namespace

float Easing::Evaluate(Ease ease, float t) {
    // The textbook expo and elastic forms miss their ends by ~1e-3; the ends are pinned.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return Curve(ease, t);
}

const char* Easing::Name(Ease ease) {
    // Indexed by the enum's number, so the order must follow Ease exactly. A name left out still
    // compiles and leaves a null pointer in the last place.
    static constexpr const char* kNames[kEaseCount] = {
        "Linear",    "InSine",     "OutSine",    "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
        "InCubic",   "OutCubic",   "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
        "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
        "InOutCirc", "InBack",     "OutBack",    "InOutBack", "InElastic", "OutElastic", "InOutElastic",
        "InBounce",  "OutBounce",  "InOutBounce"};
    const int i = static_cast<int>(ease);
    return i >= 0 && i < kEaseCount ? kNames[i] : "?";
}
