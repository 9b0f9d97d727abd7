/*
 * Opens two screens in answer to static events of the GM client. The consent path stores the
 * request's flags, opens the overlay at once if none is active, and otherwise listens to the
 * overlay manager's Closed event and opens from there. The state is static and not tied to a
 * scene, so the managers are looked up anew for each request.
 */
#include "game/screens/common_ui_controller.h"

#include <memory>

#include "game/screens/idfa_authorization_overlay_params.h"
#include "toolkit/gm/kes_gm_controller_base.h"
#include "toolkit/gm/kes_gm_idfa_controller.h"
#include "toolkit/navigation/common_content_types.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/overlay_manager.h"
#include "toolkit/navigation/popup_manager.h"

KesLog& CommonUiController::Log() {
    static KesLog log("CommonUiController", DebugLevels::Debug);
    return log;
}

void CommonUiController::Initialize() {
    // Keeps a second call from subscribing the same handlers again.
    if (s_initialized) return;
    s_initialized = true;
    KesGmControllerBase::UpdateRequired.Subscribe(&CommonUiController::OnUpdateRequired);
    KesGmIDFAController::IDFACustomUiAuthorizationInitiated.Subscribe(
        &CommonUiController::OnConsentRequested);
}

void CommonUiController::OnUpdateRequired() {
    PopupManager* popups = Nav::Popup();
    if (!popups) {
        Log().Error("No popup manager in the scene", "OnUpdateRequired");
        return;
    }
    // Stack: before every request waiting in the queue.
    popups->Register(CommonContentTypes::UpdateRequiredPopup, NavigationType::Stack);
}

void CommonUiController::OnConsentRequested(bool openedAtStart, bool isInitial) {
    // Stored before the early returns, so an opening that is already waiting picks up the newest
    // flags.
    _openedAtStart = openedAtStart;
    _isInitial = isInitial;
    OverlayManager* overlays = Nav::Overlay();
    if (!overlays) {
        Log().Error("No overlay manager in the scene", "OnConsentRequested");
        return;
    }
    if (!overlays->ActiveView) {
        OpenConsentOverlay(*overlays);
        return;
    }
    // Already waiting on this manager, so a second subscription is not added.
    if (s_deferredOn.Get() == overlays) return;
    // The earlier wait was on a different manager; it is dropped first, so one manager at most is
    // listened to.
    if (OverlayManager* earlier = s_deferredOn.Get())
        earlier->Closed.Unsubscribe(&CommonUiController::OnOverlayClosed);
    Log().Debug("An overlay is showing; the consent overlay opens when it closes.", "OnConsentRequested");
    overlays->Closed.Subscribe(&CommonUiController::OnOverlayClosed);
    s_deferredOn = overlays;
}

void CommonUiController::OnOverlayClosed(std::string /*contentType*/) {
    OverlayManager* overlays = s_deferredOn.Get();
    // Another overlay opened meanwhile (by an earlier listener): keep waiting for it.
    if (!overlays || overlays->ActiveView) return;
    // Removed before opening, or closing the consent overlay itself would come back here and open
    // it again.
    overlays->Closed.Unsubscribe(&CommonUiController::OnOverlayClosed);
    s_deferredOn = nullptr;
    OpenConsentOverlay(*overlays);
}

void CommonUiController::OpenConsentOverlay(OverlayManager& overlays) {
    overlays.Open(std::make_shared<IDFAAuthorizationOverlayParams>(
        _openedAtStart, _isInitial, CommonContentTypes::IDFAAuthorizationOverlay, false, true, true));
}
