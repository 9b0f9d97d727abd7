/*
 * Looks up the three managers on demand and turns the back key into navigation.
 * VeskNavigation::Update detects the press and HandleEscapeButton applies it to the popup and
 * panel managers; overlays are not consulted.
 */
#include "toolkit/navigation/nav.h"

#include "platform/core/engine.h"
#include "platform/device/app.h"
#include "platform/device/input.h"
#include "toolkit/navigation/common_content_types.h"
#include "toolkit/navigation/nav_clock.h"
#include "toolkit/navigation/overlay_manager.h"
#include "toolkit/navigation/panel_manager.h"
#include "toolkit/navigation/popup_manager.h"

namespace {
template <typename T>
T* Cached(ObjectPtr<T>& cache) {
    // A manager already marked for destruction counts as gone, so its replacement is searched for.
    // A failed search caches null, and the next call searches again.
    if (T* live = cache.Get(); live && !live->WillBeDestroyed()) return live;
    cache = FindObjectOfType<T>();
    return cache.Get();
}
}  // namespace

::PanelManager* Nav::Panel() { return Cached(_panel); }
::PopupManager* Nav::Popup() { return Cached(_popup); }
::OverlayManager* Nav::Overlay() { return Cached(_overlay); }

void Nav::HandleEscapeButton() {
    if (::PopupManager* popups = Popup()) {
        PopupView* popup = popups->ActivePopupView();
        // A popup without a close button is not closed by the back key.
        if (popup && popup->CloseButton()) popups->Close();
    }
    ::PanelManager* panels = Panel();
    if (!panels || !panels->ActivePanelView()) return;
    if (!panels->CompareActiveContentType(CommonContentTypes::MainMenuPanel)) {
        panels->ChangePanel(CommonContentTypes::MainMenuPanel);
        return;
    }
    const DateTime now = NavClock::UtcNow();
    // Presses at 10.0 s and 10.6 s are 600 ms apart and quit; at 10.0 s and 11.2 s the second is
    // only recorded. The press that changes to the main menu returns earlier and does not count as
    // the first.
    if ((now - _lastQuitRequested).TotalMilliseconds() < 1000) {
        Application::Quit();
        return;
    }
    _lastQuitRequested = now;
}

void VeskNavigation::Update() {
    if (_handleBackKey && Input::GetKeyDown(KeyCode::Escape)) Nav::HandleEscapeButton();
}
