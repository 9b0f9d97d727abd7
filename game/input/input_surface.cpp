/*
 * Builds a canvas object carrying the input controller, with a transparent image as its child to
 * take the touches, and returns the controller.
 */
#include "game/input/input_surface.h"

InputController& CreateInputSurface(const InputSurfaceDefinition& definition) {
    GameObject& root = GameObject::CreateWith<RectTransform>("InputCanvas", definition.parent);
    root.AddComponent<Canvas>().SetSortingOrder(definition.sortingOrder);

    GameObject& surface = GameObject::CreateWith<RectTransform>("RaycastCatcher", &root.transform());
    auto& rect = static_cast<RectTransform&>(surface.transform());
    // Anchors in opposite corners with no size delta stretch the surface over the whole canvas,
    // whatever its size.
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});
    auto& catcher = surface.AddComponent<Image>();
    catcher.SetColor(Color::Clear());

    return root.AddComponent<InputController>(
        InputController::Definition{.inputType = definition.inputType, .raycastCatcher = &catcher});
}
