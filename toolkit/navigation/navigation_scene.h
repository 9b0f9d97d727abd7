// Builds the navigation root in code: the three managers on canvases of rising sorting order,
// the dimming background and its manager; views are added from templates, hidden, and defined
// under their content type. Shared by the game's scene, demos and tests.
#pragma once

#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/ui/ui.h"
#include "toolkit/navigation/blacken_manager.h"
#include "toolkit/navigation/overlay_manager.h"
#include "toolkit/navigation/panel_manager.h"
#include "toolkit/navigation/popup_manager.h"
#include "toolkit/navigation/vesk_navigation.h"

struct NavigationSceneDefinition {
    int panelSortingOrder = 0;
    int popupSortingOrder = 10;
    int overlaySortingOrder = 20;
    Color dimmingColor{0, 0, 0, 0.75f};
};

struct NavigationScene {
    VeskNavigation* navigation = nullptr;
    PanelManager* panels = nullptr;
    PopupManager* popups = nullptr;
    OverlayManager* overlays = nullptr;
    BlackenManager* blacken = nullptr;
    Transform* panelRoot = nullptr;
    Transform* popupRoot = nullptr;
    Transform* overlayRoot = nullptr;
    Transform* background = nullptr;
    Image* backgroundImage = nullptr;

    static NavigationScene Build(const NavigationSceneDefinition& definition = {});

    // A view of class TView on its own object from a template, under the manager's root, hidden
    // and defined under `contentType`. `fill` adds the view's own parts (texts, buttons).
    template <typename TView>
    static TView& AddView(ContentManagerBase& manager, const std::string& contentType,
                          std::function<void(GameObject& root, TView& view)> fill = {}) {
        const Template viewTemplate(contentType, [fill](GameObject& root) {
            TView& view = root.AddComponent<TView>();
            if (fill) fill(root, view);
        });
        TView& view = Instantiate<TView>(viewTemplate, &manager.transform());
        view.gameObject().SetActive(false);
        manager.AddDefinition(contentType, &view);
        return view;
    }
    template <typename TView>
    TView& AddPanel(const std::string& contentType, std::function<void(GameObject&, TView&)> fill = {}) {
        return AddView<TView>(*panels, contentType, std::move(fill));
    }
    template <typename TView>
    TView& AddPopup(const std::string& contentType, std::function<void(GameObject&, TView&)> fill = {}) {
        return AddView<TView>(*popups, contentType, std::move(fill));
    }
    template <typename TView>
    TView& AddOverlay(const std::string& contentType, std::function<void(GameObject&, TView&)> fill = {}) {
        return AddView<TView>(*overlays, contentType, std::move(fill));
    }

    // A close button (an image with a button) as a child of the view's object.
    static Button& AddCloseButton(GameObject& viewRoot);
};
