// Content types the toolkit itself opens.
#pragma once

namespace CommonContentTypes {
// The back key treats this panel as home: another active panel is changed to this one, and
// quitting is possible only from here.
inline constexpr const char* MainMenuPanel = "MainMenuPanel";
inline constexpr const char* UpdateRequiredPopup = "UpdateRequiredPopup";
inline constexpr const char* LoadingOverlay = "LoadingOverlay";
inline constexpr const char* NoInternetOverlay = "NoInternetOverlay";
inline constexpr const char* IDFAAuthorizationOverlay = "IDFAAuthorizationOverlay";
}  // namespace CommonContentTypes
