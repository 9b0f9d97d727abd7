// Parameters of an overlay opening, and those of the loading overlay.
#pragma once

#include <string>

#include "toolkit/navigation/common_content_types.h"
#include "toolkit/navigation/content_params.h"

class OverlayParams : public ContentParams {
public:
    explicit OverlayParams(std::string contentType, bool ignoreCloseButton = false,
                           bool showBackgroundImage = true, bool animationEnabled = true)
        : ContentParams(std::move(contentType)),
          IgnoreCloseButton(ignoreCloseButton),
          ShowBackgroundImage(showBackgroundImage),
          AnimationEnabled(animationEnabled) {}

    // Carried for the overlay's own use; navigation does not read them.
    bool IgnoreCloseButton = false;
    bool ShowBackgroundImage = true;
    // Off: the overlay opens and closes at once.
    bool AnimationEnabled = true;
};

class LoadingOverlayParams : public OverlayParams {
public:
    explicit LoadingOverlayParams(bool animationEnabled = true)
        : OverlayParams(CommonContentTypes::LoadingOverlay, false, true, animationEnabled) {}
};
