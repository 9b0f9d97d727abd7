// Two colour helpers: a colour with another alpha, and a text's colour run through a gradient.
#pragma once

#include <vector>

#include "platform/animation/tween.h"
#include "platform/core/math.h"
#include "platform/ui/ui.h"

struct GradientColorKey {
    Color color;
    float time = 0;  // 0 .. 1 along the gradient
};

struct Gradient {
    std::vector<GradientColorKey> colorKeys;  // in time order
};

namespace ColorExtensions {
Color Alpha(Color color, float alpha);
// A sequence on the text that passes through the gradient's keys in `duration` seconds; a first
// key at time 0 is set at once.
Sequence DOGradientColor(Text& target, const Gradient& gradient, float duration);
}  // namespace ColorExtensions
