// The character template, built in code: the 11-bone ragdoll with its spine as the field's
// spine bone, a body renderer of six material slots and a dead material, a trail, a ponytail and
// a scarf that sway, and the animators of the idles and the recoveries.
#pragma once

#include <cstdint>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/render/effects.h"

inline constexpr int kCharacterLayer = 8;
// Where a knocked-out character's bones go: they pass through each other (and still meet
// everything else), so the knocked-out pile at the field's edge is no island of its own.
inline constexpr int kKnockedOutLayer = 10;

// How one character looks; a crowd varies it a little.
struct CharacterLook {
    Color skin{0.96f, 0.78f, 0.62f, 1};
    Color shirt{0.85f, 0.2f, 0.2f, 1};
    Color trousers{0.2f, 0.25f, 0.45f, 1};
    Color hair{0.3f, 0.18f, 0.08f, 1};
    Color scarf{0.98f, 0.85f, 0.2f, 1};
    float size = 1.0f;  // scale of the whole figure
};

// The body renderer's material slots.
enum class CharacterSlot { Skin, Shirt, Trousers, Hair, Scarf, Eyes, Count };

namespace CharacterTemplate {
// Made from the look; each instance gets its own materials.
Template Make(const CharacterLook& look = {});
// The look of the crowd's character number `index`: colours from small palettes and a size
// within 10 % of the base, the same for the same index and seed.
CharacterLook CrowdLook(int index, uint32_t seed = 1);
// Shared by every character that is out.
const MaterialPtr& DeadMaterial();
}  // namespace CharacterTemplate
