// Number helpers shared by the toolkit and the game.
#pragma once

#include <algorithm>

namespace NumberExtensions {

// Clamps into the interval between the two edges, whichever order they come in.
inline float Clamp(float value, float edge1, float edge2) {
    return std::clamp(value, std::min(edge1, edge2), std::max(edge1, edge2));
}

}  // namespace NumberExtensions
