// The names of the game screens' sprites, in one place. A sprite is the PNG of that name under
// assets/sprites/; until one exists the image keeps its plain colour.
#pragma once

#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/ui/ui.h"

namespace UiSprites {
inline constexpr const char* Panel = "panel";
inline constexpr const char* Button = "button";
inline constexpr const char* Coin = "coin";
inline constexpr const char* Badge = "badge";
inline constexpr const char* Lock = "lock";
inline constexpr const char* Infinity = "infinity";
inline constexpr const char* Glow = "glow";
inline constexpr const char* SoftParticle = "soft_particle";
inline constexpr const char* Confetti = "confetti";

// The sprite, or null when its PNG is not there.
std::shared_ptr<const Sprite> Find(const std::string& name);
// The sprite drawn white (its own colours) when there is one, else the plain colour.
void Apply(Image& image, const std::string& name, Color plain);
}  // namespace UiSprites
