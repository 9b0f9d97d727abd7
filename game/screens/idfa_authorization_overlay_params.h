// Parameters of a tracking-consent overlay opening: whether the request came at start and
// whether it is the first in-game one.
#pragma once

#include <string>

#include "toolkit/navigation/overlay_params.h"

class IDFAAuthorizationOverlayParams : public OverlayParams {
public:
    IDFAAuthorizationOverlayParams(bool openedAtStart, bool isInitial, std::string contentType,
                                   bool ignoreCloseButton, bool showBackgroundImage, bool animationEnabled)
        : OverlayParams(std::move(contentType), ignoreCloseButton, showBackgroundImage, animationEnabled),
          OpenedAtStart(openedAtStart),
          IsInitial(isInitial) {}

    bool OpenedAtStart = false;
    bool IsInitial = false;
};
