// The static root of navigation: the three managers found in the scene (cached), and the
// back-key rule (close the popup, go to the main menu, a second press within a second quits).
#pragma once

#include "platform/core/object.h"
#include "toolkit/navigation/vesk_navigation.h"
#include "toolkit/utils/date_time.h"

class Nav : public VeskNavigation {
public:
    // The first active manager of its kind in the scene, cached until it is destroyed; null when
    // the scene has none.
    static ::PanelManager* Panel();
    static ::PopupManager* Popup();
    static ::OverlayManager* Overlay();

    static void HandleEscapeButton();

private:
    static inline DateTime _lastQuitRequested = DateTime::MinValue();
    static inline ObjectPtr<::PanelManager> _panel;
    static inline ObjectPtr<::PopupManager> _popup;
    static inline ObjectPtr<::OverlayManager> _overlay;
};
