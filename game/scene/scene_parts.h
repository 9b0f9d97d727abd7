// Small builders the scenes and playgrounds share: a material of one colour, and a UI rect
// placed under a parent by its anchors.
#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/render/effects.h"
#include "platform/ui/ui.h"

namespace SceneParts {

// A material of its own (not shared), so one object can be recoloured alone.
MaterialPtr Paint(std::string name, Color color);

// A rect under `parent`, stretched between the two anchors, at `position` from them.
RectTransform& UiChild(const char* name, Transform& parent, Vector2 anchorMin, Vector2 anchorMax,
                       Vector2 position, Vector2 size);
// The same with both anchors at one point.
RectTransform& UiChild(const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size);

}  // namespace SceneParts
