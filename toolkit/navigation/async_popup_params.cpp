/*
 * Builds the parameters of a popup that prepares content first, either from separate values or
 * from plain PopupParams. Whatever a constructor does not set keeps the member default from the
 * class.
 */
#include "toolkit/navigation/async_popup_params.h"

AsyncPopupParams::AsyncPopupParams(std::string contentType, int32_t waitTimeInSeconds,
                                   bool showLoadingOverlay, std::string loadingOverlayContentType,
                                   ::NavigationType navigationType,
                                   OpeningAnimation /*customOpeningAnimation*/, bool forceShow)
    : PopupParams(std::move(contentType), navigationType, forceShow),
      WaitTimeInSeconds(waitTimeInSeconds),
      ShowLoadingOverlay(showLoadingOverlay) {
    // Assigned only when a name was given, so an empty argument leaves the default overlay type in
    // place.
    if (!loadingOverlayContentType.empty()) LoadingOverlayContentType = std::move(loadingOverlayContentType);
}

AsyncPopupParams::AsyncPopupParams(const PopupParams& popupParams, int32_t waitTimeInSeconds)
    : PopupParams(popupParams.ContentType, popupParams.NavigationType, popupParams.ForceShow),
      WaitTimeInSeconds(waitTimeInSeconds) {}
