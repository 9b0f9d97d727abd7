// Wires the toolkit's common screens to the GM client: the update-required popup to the
// version check, the tracking-consent overlay to the consent requests. Static; Initialize is a
// start-up hook run once the first scene has loaded.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "toolkit/utils/kes_log.h"

class OverlayManager;

class CommonUiController {
public:
    CommonUiController() = delete;

    // Later calls do nothing.
    static void Initialize();

    static KesLog& Log();

private:
    static inline bool _openedAtStart = false;
    static inline bool _isInitial = false;
    static inline bool s_initialized = false;
    // The overlay manager whose Closed the deferred opening waits for, if any.
    static inline ObjectPtr<OverlayManager> s_deferredOn;

    static void OnUpdateRequired();
    // A request while another overlay shows waits for it to close; requests made meanwhile
    // open the overlay once, with the values of the last one.
    static void OnConsentRequested(bool openedAtStart, bool isInitial);
    static void OnOverlayClosed(std::string contentType);
    static void OpenConsentOverlay(OverlayManager& overlays);
};
