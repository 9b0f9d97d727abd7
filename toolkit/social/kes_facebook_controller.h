// Starts the social SDK with the application, passes the player's tracking consent (iOS) to it
// as the advertiser-tracking flag (tracking only when authorized; on devices that need no
// consent, always), then activates the app. While the SDK's own interface covers
// the game, the time scale is 0. Static; Initialize is a start-up hook run once the first scene
// has loaded.
#pragma once

#include "toolkit/gm/idfa_authorization_status.h"
#include "toolkit/utils/kes_log.h"

class KesFacebookController {
public:
    KesFacebookController() = delete;

    static void Initialize();

private:
    static KesLog& Log();
    static void InitCallback();
    static void OnHideGame(bool isGameShown);
    static void OnInitialize();
    static void ActivateApp();
    static void OnAuthorizationStatusChanged(IDFAAuthorizationStatus idfaAuthorizationStatus);
};
