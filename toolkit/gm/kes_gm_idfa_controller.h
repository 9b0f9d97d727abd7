// The gate for the platform's tracking authorization (iOS only): the published status, the
// prompt moments (the game's own overlay first, or the system dialog) and the caller's callback.
// Elsewhere the status stays NotNecessary and callers are released at once. Static; main thread.
//
// The iOS flow:
// - The status leaves NotNecessary on its first read, taking the platform's status.
// - A prompt is needed while the platform status is NotDetermined, "idfaAuthorizationEnabled"
//   holds and the system dialog was never requested (it can be asked for once per install).
// - TryToInitiateAuthorization counts a chance; DecideIdfaPrompt (idfa_prompt_schedule.h) says
//   whether to prompt now: at once when overriding the interval (the start-up flow), else at the
//   "idfaAuthorizationInitialThreshold"-th chance for the first in-game prompt and every
//   "idfaAuthorizationInterval"-th chance after that (chances are counted per run). A prompt adds
//   one to the total try count, which the native event carries.
// - With "idfaAuthorizationWithCustomUi" the overlay is asked for first; its "Allow" requests
//   the system dialog, its "Later" releases the callback. Without it the dialog comes at once.
// - When the dialog is answered the status takes the answer, AuthorizationStatusChanged is
//   raised, then the callback is released. Unanswered, the callback stays pending.
#pragma once

#include <functional>

#include "platform/core/event.h"
#include "platform/device/att.h"
#include "toolkit/gm/idfa_authorization_status.h"
#include "toolkit/utils/kes_log.h"

class RemoteBool;
class RemoteInt;

class KesGmIDFAController {
public:
    using Callback = std::function<void()>;

    static constexpr const char* RequestedKey = "idfaAuthorizationRequested";
    static constexpr const char* InGameInitialShownKey = "idfaAuthorizationInGameInitialShown";
    static constexpr const char* TotalTryCountKey = "idfaAuthorizationTotalTryCount";

    KesGmIDFAController() = delete;

    // Raised with the new status when a system dialog has been answered.
    static inline Event<::IDFAAuthorizationStatus> AuthorizationStatusChanged;
    // (atStart, isInitial): the overlay should be shown before the system dialog.
    static inline Event<bool, bool> IDFACustomUiAuthorizationInitiated;
    // (atStart, isInitial, try count): the system dialog is being requested.
    static inline Event<bool, bool, int> IDFANativeUiAuthorizationInitiated;

    static ::IDFAAuthorizationStatus IDFAAuthorizationStatus();
    static bool IDFAAuthorizationRequested();
    static bool IDFAAuthorizationInGameInitialShown();

    // The entry point: the GM controller calls it after initialization with (true, true, none).
    static void TryToInitiateAuthorization(bool overrideInterval, bool atStart, Callback callback = {});
    static bool IsAuthorizationNeeded();
    // The system dialog, once per install; the overlay's "Allow" calls it.
    static void RequestAuthorization(bool atStart, bool isInitial);
    // Calls the pending callback, if any, and forgets it.
    static void ExecuteCallback();

    static KesLog& Log();

private:
    static void Initialize();
    static void TriggerRequest(bool atStart, bool isInitial);
    static void OnDialogAnswered(TrackingStatus status);
    static bool IsIos();
    static int TotalTryCount();
};
