// Parameters of a popup that prepares its content first: a time limit and the loading overlay
// shown meanwhile.
#pragma once

#include <functional>
#include <string>

#include "platform/core/game_object.h"
#include "toolkit/navigation/common_content_types.h"
#include "toolkit/navigation/popup_params.h"

class AsyncPopupParams : public PopupParams {
public:
    // Accepted for callers' sake and not kept: the popup uses its own opening animation.
    using OpeningAnimation = std::function<void(GameObject& popup, std::function<void()> onComplete)>;

    // An empty loadingOverlayContentType means "LoadingOverlay".
    explicit AsyncPopupParams(std::string contentType, int32_t waitTimeInSeconds = -1,
                              bool showLoadingOverlay = true, std::string loadingOverlayContentType = {},
                              ::NavigationType navigationType = ::NavigationType::Queue,
                              OpeningAnimation customOpeningAnimation = {}, bool forceShow = false);
    // From plain popup parameters: their content type, force-show and navigation type (not the
    // callbacks or the sorting order), with the loading overlay on.
    explicit AsyncPopupParams(const PopupParams& popupParams, int32_t waitTimeInSeconds = -1);

    // Seconds; -1 is no limit.
    int32_t WaitTimeInSeconds = -1;
    bool ShowLoadingOverlay = true;
    std::string LoadingOverlayContentType = CommonContentTypes::LoadingOverlay;
};
