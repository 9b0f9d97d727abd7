/*
 * Assembles the navigation objects in dependency order: the three layers, the component that
 * refers to them, the dimming background, then the BlackenManager that controls it. The returned
 * structure holds plain pointers to these scene objects.
 */
#include "toolkit/navigation/navigation_scene.h"

namespace {
template <typename TManager>
TManager& AddLayer(Transform& root, const std::string& name, int sortingOrder) {
    // The canvas and the manager share one object, so the manager's transform is also the root its
    // views are placed under.
    GameObject& go = GameObject::CreateWith<RectTransform>(name, &root);
    go.AddComponent<Canvas>().SetSortingOrder(sortingOrder);
    return go.AddComponent<TManager>();
}
}  // namespace

NavigationScene NavigationScene::Build(const NavigationSceneDefinition& definition) {
    NavigationScene scene;
    GameObject& root = GameObject::Create("Navigation");
    // With the default orders 0, 10 and 20, popups draw over panels and overlays over both.
    scene.panels = &AddLayer<PanelManager>(root.transform(), "Panels", definition.panelSortingOrder);
    scene.popups = &AddLayer<PopupManager>(root.transform(), "Popups", definition.popupSortingOrder);
    scene.overlays = &AddLayer<OverlayManager>(root.transform(), "Overlays", definition.overlaySortingOrder);
    scene.panelRoot = &scene.panels->transform();
    scene.popupRoot = &scene.popups->transform();
    scene.overlayRoot = &scene.overlays->transform();

    VeskNavigation& navigation = root.AddComponent<VeskNavigation>();
    navigation.PanelManager = scene.panels;
    navigation.PopupManager = scene.popups;
    navigation.OverlayManager = scene.overlays;
    scene.navigation = &navigation;

    GameObject& background = GameObject::CreateWith<RectTransform>("Dimming", scene.popupRoot);
    auto& rect = static_cast<RectTransform&>(background.transform());
    // Anchors at opposite corners with a zero size delta make the rectangle follow its parent's
    // size, including after the BlackenManager moves it to another layer.
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});  // centred on its layer, so it covers the whole screen
    scene.backgroundImage = &background.AddComponent<Image>();
    // The colour must be set before the BlackenManager wakes, because its Awake records this
    // alpha, 0.75 by default, as the value to restore after a popup closes.
    scene.backgroundImage->SetColor(definition.dimmingColor);
    // Starts hidden; the first popup or overlay to open activates it.
    background.SetActive(false);
    scene.background = &background.transform();

    // Last: it finds the managers in the scene when it wakes.
    GameObject& blacken = GameObject::Create("Blacken", &root.transform());
    // No elements are registered here; a scene adds them afterwards through AddNonBlockedObject.
    scene.blacken = &blacken.AddComponent<BlackenManager>(BlackenManager::Definition{
        .popupRoot = scene.popupRoot,
        .overlayRoot = scene.overlayRoot,
        .backgroundObject = scene.background,
        .backgroundObjectImage = scene.backgroundImage,
        .nonBlockedObjects = {},
    });
    return scene;
}

// The button is returned without a click handler or placement, both of which are left to the
// caller.
Button& NavigationScene::AddCloseButton(GameObject& viewRoot) {
    GameObject& go = GameObject::CreateWith<RectTransform>("CloseButton", &viewRoot.transform());
    go.AddComponent<Image>();
    return go.AddComponent<Button>();
}
