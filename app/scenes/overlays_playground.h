// A playground for the common screens until the game's first scene exists: the navigation scene
// with the real consent, update-required, loading and no-internet views, the GM controller
// against the configured backend, the analytics controller and the stat store, and a menu that
// opens each screen by button or key (F1 shows the debug panel).
//
// Keys: C consent request, U update required, N offline (no-internet overlay), R back online,
// L loading overlay on/off, X close the active overlay.
// Settings: "overlays.open" (consent, update, noInternet or loading) opens one in the first
// frame; "overlays.debugPanel" (bool) shows the debug panel from the start. Both are for
// screenshots of a headless run.
#pragma once

#include "game/screens/common_overlay_views.h"
#include "platform/core/component.h"
#include "toolkit/navigation/navigation_scene.h"

struct OverlaysPlayground {
    NavigationScene navigation;
    CommonOverlayViews views;
    Button* consentButton = nullptr;
    Button* updateButton = nullptr;
    Button* offlineButton = nullptr;
    Button* loadingButton = nullptr;
};

// The menu's actions, also bound to keys.
class OverlaysPlaygroundControls : public Behaviour {
public:
    static void RequestConsent();
    static void RequireUpdate();
    static void GoOffline();
    static void GoOnline();
    static void ToggleLoading();
    static void CloseOverlay();

protected:
    void Start() override;
    void Update() override;
};

// Builds the scene in the current engine; make the renderer first, so the views fit the screen.
OverlaysPlayground& BuildOverlaysPlayground();
