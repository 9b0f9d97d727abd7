/*
 * Builds the gradient run from linear colour tweens appended one after another in key order.
 */
#include "game/screens/color_extensions.h"

Color ColorExtensions::Alpha(Color color, float alpha) { return color.WithAlpha(alpha); }

Sequence ColorExtensions::DOGradientColor(Text& target, const Gradient& gradient, float duration) {
    Sequence sequence = Tween::NewSequence();
    const std::vector<GradientColorKey>& keys = gradient.colorKeys;
    float length = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const GradientColorKey& key = keys[i];
        if (i == 0 && key.time <= 0) {
            target.SetColor(key.color);
            continue;
        }
        // The last step takes whatever time is left. Keys at 0, 0.25 and 0.75 over 4 s give steps
        // of 1 s and then 4 - 1 = 3 s, so the last colour arrives at the end.
        const float step = i + 1 == keys.size() ? duration - length
                           : i == 0             ? key.time * duration
                                                : (key.time - keys[i - 1].time) * duration;
        sequence.Append(target.DOColor(key.color, step).SetEase(Ease::Linear));
        length += step;
    }
    sequence.SetTarget(target);
    return sequence;
}
