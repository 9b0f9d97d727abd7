/*
 * Drives the tracking prompt from a caller's request to the release of its callback, with one
 * prompt in flight at a time. TryToInitiateAuthorization parks the callback in the shared State,
 * and a request that is not needed or not due goes straight to ExecuteCallback. Otherwise
 * TriggerRequest hands over to the overlay's listeners or to RequestAuthorization, and
 * OnDialogAnswered later publishes the answer and releases the callback. The requested flag, the
 * first in-game mark and the try count live in Prefs and survive a restart, while the chances and
 * the pending callback last only for the run.
 */
#include "toolkit/gm/kes_gm_idfa_controller.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/device/app.h"
#include "platform/storage/prefs.h"
#include "toolkit/gm/idfa_prompt_schedule.h"
#include "toolkit/gm/remote_variable.h"

namespace {

struct State {
    IDFAAuthorizationStatus status = IDFAAuthorizationStatus::NotNecessary;
    bool statusRead = false;
    KesGmIDFAController::Callback pending;
    bool promptInProgress = false;  // from a prompt's start until its callback is released
    int chances = 0;                // chances since the last prompt of this run
    std::unique_ptr<RemoteInt> interval;
    std::unique_ptr<RemoteInt> initialThreshold;
    std::unique_ptr<RemoteBool> enabled;
    std::unique_ptr<RemoteBool> customUi;
};

// Never destroyed: the remote variables must not outlive the settings provider at exit.
State& S() {
    static State* state = new State;
    return *state;
}

const char* StatusName(IDFAAuthorizationStatus status) {
    switch (status) {
        case IDFAAuthorizationStatus::NotNecessary:
            return "NotNecessary";
        case IDFAAuthorizationStatus::NotDetermined:
            return "NotDetermined";
        case IDFAAuthorizationStatus::Restricted:
            return "Restricted";
        case IDFAAuthorizationStatus::Denied:
            return "Denied";
        case IDFAAuthorizationStatus::Authorized:
            return "Authorized";
    }
    // Reached when a platform value cast to the enum matches none of its names.
    return "?";
}

}  // namespace

KesLog& KesGmIDFAController::Log() {
    static KesLog log("KesGmIDFAController", DebugLevels::Debug);
    return log;
}

bool KesGmIDFAController::IsIos() { return Application::Platform() == RuntimePlatform::IPhonePlayer; }

::IDFAAuthorizationStatus KesGmIDFAController::IDFAAuthorizationStatus() {
    State& s = S();
    // The platform is asked once, and later changes come in through OnDialogAnswered. The casts
    // here and there need both enums to keep the same numeric values.
    if (!s.statusRead && IsIos()) {
        s.statusRead = true;
        s.status = static_cast<::IDFAAuthorizationStatus>(TrackingAuthorization::Status());
    }
    return s.status;
}

bool KesGmIDFAController::IDFAAuthorizationRequested() { return Prefs::GetInt(RequestedKey, 0) == 1; }

bool KesGmIDFAController::IDFAAuthorizationInGameInitialShown() {
    return Prefs::GetInt(InGameInitialShownKey, 0) == 1;
}

int KesGmIDFAController::TotalTryCount() { return Prefs::GetInt(TotalTryCountKey, 0); }

void KesGmIDFAController::Initialize() {
    State& s = S();
    // `enabled` doubles as the mark that the variables exist. RequestAuthorization also calls
    // this, since the overlay can reach it directly.
    if (s.enabled) return;
    s.interval = std::make_unique<RemoteInt>("idfaAuthorizationInterval", 3);
    s.initialThreshold = std::make_unique<RemoteInt>("idfaAuthorizationInitialThreshold", 1);
    s.enabled = std::make_unique<RemoteBool>("idfaAuthorizationEnabled", true);
    s.customUi = std::make_unique<RemoteBool>("idfaAuthorizationWithCustomUi", false);
}

bool KesGmIDFAController::IsAuthorizationNeeded() {
    if (!IsIos()) {
        Log().Debug("Request Authorization is ONLY avaliable in iOS");
        return false;
    }
    Initialize();
    return *S().enabled && !IDFAAuthorizationRequested() &&
           IDFAAuthorizationStatus() == ::IDFAAuthorizationStatus::NotDetermined;
}

void KesGmIDFAController::TryToInitiateAuthorization(bool overrideInterval, bool atStart, Callback callback) {
    State& s = S();
    if (s.promptInProgress) {
        // Taking this callback's place would leave the first caller waiting for ever.
        Log().Debug("An authorization prompt is already in progress", "TryToInitiateAuthorization");
        if (callback) callback();
        return;
    }
    // Parked before the checks, so the early exits below can release it through ExecuteCallback.
    s.pending = std::move(callback);
    if (!IsAuthorizationNeeded()) {
        ExecuteCallback();
        return;
    }
    // Counted only while authorization is needed, and before the decision, so the first call of a
    // run is chance 1.
    ++s.chances;
    IdfaPromptDecision decision =
        DecideIdfaPrompt({.overrideInterval = overrideInterval,
                          .atStart = atStart,
                          .inGameInitialShown = IDFAAuthorizationInGameInitialShown(),
                          .chances = s.chances,
                          .interval = *s.interval,
                          .initialThreshold = *s.initialThreshold});
    if (!decision.prompt) {
        Log().Debug("Not this time. Chances: " + std::to_string(s.chances), "TryToInitiateAuthorization");
        ExecuteCallback();
        return;
    }
    s.chances = 0;
    // Set before TriggerRequest, so a listener that calls TryToInitiateAuthorization from the
    // event is turned away instead of replacing the pending callback.
    s.promptInProgress = true;
    // A prompt at start leaves this unset, so the first in-game prompt still follows the initial
    // threshold.
    if (!atStart) Prefs::SetInt(InGameInitialShownKey, 1);
    // Raised before the request because RequestAuthorization reads the count back for its event:
    // the first prompt carries 1.
    Prefs::SetInt(TotalTryCountKey, TotalTryCount() + 1);
    TriggerRequest(atStart, decision.isInitial);
}

void KesGmIDFAController::TriggerRequest(bool atStart, bool isInitial) {
    // Without an overlay listening the prompt would never start; the system dialog comes instead.
    if (*S().customUi && IDFACustomUiAuthorizationInitiated.HasListeners()) {
        IDFACustomUiAuthorizationInitiated.Raise(atStart, isInitial);
        return;
    }
    // The moment goes with the request, so a dialog at start keeps its time out of the session.
    RequestAuthorization(atStart, isInitial);
}

void KesGmIDFAController::RequestAuthorization(bool atStart, bool isInitial) {
    Initialize();
    if (!*S().enabled || IDFAAuthorizationRequested()) return;
    Prefs::SetInt(RequestedKey, 1);
    if (!IsIos()) {
        // Called for its debug message only; the result is not used.
        IsAuthorizationNeeded();
        return;
    }
    Log().Debug("Requesting the system dialog. AtStart: " + std::string(atStart ? "True" : "False") +
                    ", IsInitial: " + (isInitial ? "True" : "False") +
                    ", Count: " + std::to_string(TotalTryCount()),
                "RequestAuthorization");
    IDFANativeUiAuthorizationInitiated.Raise(atStart, isInitial, TotalTryCount());
    TrackingAuthorization::Request(&KesGmIDFAController::OnDialogAnswered);
}

void KesGmIDFAController::OnDialogAnswered(TrackingStatus status) {
    State& s = S();
    // Marks the answer as the known status, so the next read does not ask the platform again.
    s.statusRead = true;
    s.status = static_cast<::IDFAAuthorizationStatus>(status);
    Log().Debug(std::string("Authorization status: ") + StatusName(s.status), "RequestAuthorization");
    // The status is stored first, so a listener that reads it back gets the new value.
    AuthorizationStatusChanged.Raise(s.status);
    ExecuteCallback();
}

void KesGmIDFAController::ExecuteCallback() {
    State& s = S();
    // The state is cleared before the call, so a callback may start a new request: its own pending
    // callback is not wiped afterwards, and no prompt counts as in progress. The explicit null is
    // needed because a moved-from std::function has an unspecified value.
    Callback callback = std::move(s.pending);
    s.pending = nullptr;
    s.promptInProgress = false;
    if (callback) callback();
}
