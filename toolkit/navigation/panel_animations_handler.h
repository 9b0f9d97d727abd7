// Implemented by a panel that plays animations of its own after opening; the popup line waits
// for them to end before it opens a popup over the panel.
#pragma once

#include "platform/core/event.h"

class IPanelAnimationsHandler {
public:
    virtual ~IPanelAnimationsHandler() = default;
    // Raised when the panel's animations have ended, with whether they were skipped.
    virtual Event<bool>& AllAnimationsFinished() = 0;
    virtual bool IsAnimationsFinished() const = 0;
};
