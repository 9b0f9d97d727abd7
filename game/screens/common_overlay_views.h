// The common screens' views built in code under a navigation scene: the tracking-consent
// overlay, the update-required popup, the loading and no-internet overlays, defined under
// their CommonContentTypes. Shared by the game's scene, the overlays playground and the tests.
#pragma once

#include "game/screens/idfa_authorization_overlay.h"
#include "game/screens/loading_overlay.h"
#include "game/screens/no_internet_overlay.h"
#include "game/screens/update_required_popup.h"
#include "platform/ui/ui.h"
#include "toolkit/navigation/navigation_scene.h"

struct CommonOverlayViews {
    IDFAAuthorizationOverlay* consent = nullptr;
    Text* consentHeader = nullptr;
    Text* consentDescription = nullptr;
    Image* consentGlow = nullptr;
    Button* allowButton = nullptr;
    Button* laterButton = nullptr;
    UpdateRequiredPopup* updateRequired = nullptr;
    Button* updateButton = nullptr;
    LoadingOverlay* loading = nullptr;
    NoInternetOverlay* noInternet = nullptr;

    // Sized for the current screen (Canvas::ScreenSize()); the buttons are bound to the views.
    static CommonOverlayViews Add(NavigationScene& scene);
};
