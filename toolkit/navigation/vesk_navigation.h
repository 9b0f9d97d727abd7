// The navigation root's component: scene references to the three managers, and the device's
// back key bound to Nav::HandleEscapeButton.
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"

class PanelManager;
class PopupManager;
class OverlayManager;

class VeskNavigation : public Behaviour {
public:
    // Set in the scene; Nav's accessors search the scene instead of reading these.
    ObjectPtr<::PanelManager> PanelManager;
    ObjectPtr<::PopupManager> PopupManager;
    ObjectPtr<::OverlayManager> OverlayManager;

    // When on, the back key (Escape) pressed this frame runs Nav::HandleEscapeButton.
    bool HandleBackKey() const { return _handleBackKey; }
    void SetHandleBackKey(bool on) { _handleBackKey = on; }

protected:
    void Update() override;

private:
    bool _handleBackKey = true;
};
