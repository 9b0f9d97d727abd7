// The names of the game screens' sprites, in one place: the PNGs of those names under
// assets/sprites/ (9-slice borders from sprites.json). An image whose sprite is missing keeps its
// plain colour.
#pragma once

#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/ui/ui.h"

namespace UiSprites {
inline constexpr const char* Panel = "panel";
inline constexpr const char* Button = "button";
inline constexpr const char* Pill = "pill";
inline constexpr const char* LoadingBar = "loading_bar";
inline constexpr const char* Coin = "coin";
inline constexpr const char* Badge = "badge";
inline constexpr const char* Lock = "lock";
inline constexpr const char* Infinity = "infinity";
inline constexpr const char* Glow = "glow";
inline constexpr const char* SoftParticle = "particle_soft";
inline constexpr const char* Confetti = "confetti_square";

// The sprite, or null when its PNG is not there.
std::shared_ptr<const Sprite> Find(const std::string& name);
// Gives the image its sprite: a bordered one sliced, tinted with `color` when `tinted` (a white
// card or button takes any colour), else drawn in its own colours. Without the sprite the image
// is `color` plain.
void Apply(Image& image, const std::string& name, Color color, bool tinted = true);
}  // namespace UiSprites
