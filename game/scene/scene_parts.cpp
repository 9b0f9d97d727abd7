/*
 * Each call makes something new, a material or a game object, and the single-anchor overload
 * forwards to the two-anchor one with that anchor given twice.
 */
#include "game/scene/scene_parts.h"

#include <memory>

#include "platform/core/game_object.h"

namespace SceneParts {

MaterialPtr Paint(std::string name, Color color) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    return m;
}

RectTransform& UiChild(const char* name, Transform& parent, Vector2 anchorMin, Vector2 anchorMax,
                       Vector2 position, Vector2 size) {
    // The cast below relies on CreateWith having made the object with a RectTransform as its
    // transform; a plain Create would not guarantee that.
    GameObject& go = GameObject::CreateWith<RectTransform>(name, &parent);
    auto& rect = static_cast<RectTransform&>(go.transform());
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return rect;
}

RectTransform& UiChild(const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size) {
    return UiChild(name, parent, anchor, anchor, position, size);
}

}  // namespace SceneParts
