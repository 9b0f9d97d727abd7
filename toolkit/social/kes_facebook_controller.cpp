/*
 * Brings up the Facebook SDK and holds back activation until the tracking consent is settled.
 * Initialize reaches OnInitialize directly when the SDK is already up, otherwise through
 * InitCallback once the SDK has started. OnInitialize either sets the tracking flag and activates
 * the app, or subscribes and leaves those two steps to OnAuthorizationStatusChanged. On both
 * routes the flag is set before ActivateApp.
 */
#include "toolkit/social/kes_facebook_controller.h"

#include "platform/core/time.h"
#include "platform/services/facebook_sdk.h"
#include "toolkit/gm/kes_gm_idfa_controller.h"

namespace {
const char* BoolText(bool value) { return value ? "True" : "False"; }
}  // namespace

KesLog& KesFacebookController::Log() {
    static KesLog log("KesFacebookController", DebugLevels::Debug);
    return log;
}

void KesFacebookController::Initialize() {
    // An SDK that is already up needs no Init call, so the step that InitCallback would take is
    // run here.
    if (FacebookSdk::IsInitialized()) {
        OnInitialize();
        Log().Debug("Facebook SDK is already INITIALIZED!", "Initialize");
        return;
    }
    FacebookSdk::Init(&KesFacebookController::InitCallback, &KesFacebookController::OnHideGame);
    Log().Debug("Initializing Facebook SDK", "Initialize");
}

void KesFacebookController::InitCallback() {
    Log().Debug(std::string("Facebook initialize result: ") + BoolText(FacebookSdk::IsInitialized()));
    // After a failed start nothing further happens here: no tracking flag is set and the app is
    // not activated.
    if (!FacebookSdk::IsInitialized()) {
        Log().Error("Failed to Initialize the Facebook SDK");
        return;
    }
    OnInitialize();
}

void KesFacebookController::OnInitialize() {
    const IDFAAuthorizationStatus status = KesGmIDFAController::IDFAAuthorizationStatus();
    // Both conditions must hold to wait. An undetermined status with no authorization needed goes
    // on to the else branch below and passes false.
    if (KesGmIDFAController::IsAuthorizationNeeded() && status == IDFAAuthorizationStatus::NotDetermined) {
        Log().Debug("Wait for authorization!");
        KesGmIDFAController::AuthorizationStatusChanged.Subscribe(
            &KesFacebookController::OnAuthorizationStatusChanged);
        return;
    }
    if (status == IDFAAuthorizationStatus::NotNecessary) {
        FacebookSdk::SetAdvertiserTrackingEnabled(true);
    } else {
        // A decided consent (or no prompt coming) is passed on as it is: only Authorized tracks.
        const bool authorized = status == IDFAAuthorizationStatus::Authorized;
        Log().Debug(std::string("AdvertiserTrackingEnabled: ") + BoolText(authorized));
        FacebookSdk::SetAdvertiserTrackingEnabled(authorized);
    }
    ActivateApp();
}

void KesFacebookController::OnAuthorizationStatusChanged(IDFAAuthorizationStatus idfaAuthorizationStatus) {
    // The handler serves one change only; left subscribed, it would activate the app again at the
    // next one.
    KesGmIDFAController::AuthorizationStatusChanged.Unsubscribe(
        &KesFacebookController::OnAuthorizationStatusChanged);
    const bool authorized = idfaAuthorizationStatus == IDFAAuthorizationStatus::Authorized;
    Log().Debug(std::string("FacebookAdvertiserTrackingEnabled: ") + BoolText(authorized));
    FacebookSdk::SetAdvertiserTrackingEnabled(authorized);
    ActivateApp();
}

void KesFacebookController::ActivateApp() {
    FacebookSdk::ActivateApp();
    Log().Info("Facebook activated");
}

void KesFacebookController::OnHideGame(bool isGameShown) { Time::SetTimeScale(isGameShown ? 1.0f : 0.0f); }
