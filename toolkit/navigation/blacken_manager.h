// The dimming background behind popups and overlays: it follows the popup and overlay managers'
// events, sits first (rear-most) under whichever root shows on top, turns transparent for the
// popups listed as transparent, and lifts chosen elements above itself while they are needed.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/ui/ui.h"

class PopupManager;
class OverlayManager;

class BlackenManager : public Behaviour {
public:
    // An element kept visible above the dimming while one of its content types shows.
    struct NonBlockedObjectInfo {
        ObjectPtr<Transform> Object;
        ObjectPtr<Transform> OriginalParent;  // recorded when the manager is created
        std::vector<std::string> ContentTypes;
    };
    // The popup and overlay types about to show; empty means "whatever is active".
    struct ViewState {
        std::string Popup;
        std::string Overlay;
    };
    // The scene references, set before the component wakes.
    struct Definition {
        Transform* popupRoot = nullptr;
        Transform* overlayRoot = nullptr;
        Transform* backgroundObject = nullptr;
        Image* backgroundObjectImage = nullptr;
        std::vector<NonBlockedObjectInfo> nonBlockedObjects;
    };

    explicit BlackenManager(const Definition& definition);

    // For scenes built in steps: the element's parent now is the one it returns to.
    void AddNonBlockedObject(Transform& element, std::vector<std::string> contentTypes);
    float InitialAlphaValue() const { return _initialAlphaValue; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    ObjectPtr<Transform> _popupRoot;
    ObjectPtr<Transform> _overlayRoot;
    ObjectPtr<Transform> _backgroundObject;
    ObjectPtr<Image> _backgroundObjectImage;
    std::vector<NonBlockedObjectInfo> _nonBlockedObjects;
    float _initialAlphaValue = 0;
    ObjectPtr<PopupManager> _popups;
    ObjectPtr<OverlayManager> _overlays;

    void OnOverlayOpening(std::string contentType);
    void OnOverlayClosed(std::string contentType);
    void OnPopupOpening(std::string contentType);
    void OnPopupClosed(std::string contentType);
    void OnAllPopupsClosed();
    void HandleElementElevation(ViewState state);
    void ShowBackgroundUnder(Transform* root);
    void HideBackground();
    void SetAlpha(float alpha);
    std::string ActivePopupType() const;
    std::string ActiveOverlayType() const;
};
