/*
 * Runs the client's start-up against the GM server and holds the resulting state for the whole
 * process. Initialize stores the configuration, waits for a connection and starts a routine that
 * posts one request; the answer is checked in full by ReadInitAnswer before Accept publishes it. A
 * failed attempt goes to Fail, which schedules another Initialize, so attempts repeat until one is
 * accepted. All functions share the single State behind S(), and constructing a KesGm replaces the
 * settings and the sub-objects in it. Code that needs the answer waits through DoAfterInitialized.
 */
#include "toolkit/gm/kes_gm.h"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/core/settings.h"
#include "platform/core/time.h"
#include "platform/device/app.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/gm/kes_gm_helper.h"
#include "toolkit/gm/kes_gm_remote_settings.h"
#include "toolkit/gm/value_conversion.h"
#include "toolkit/utils/date_time_extensions.h"
#include "toolkit/utils/internet_connection_controller.h"

namespace {

// One instance serves the process, so these values outlive any KesGm object. The three unique_ptr
// members stay null until a KesGm is constructed, and config stays null until Initialize is
// called.
struct State {
    int64_t playerId = 0;
    KesGm::InitializationStatus status = KesGm::InitializationStatus::NotStarted;
    // Set by the first failed attempt and not cleared again, so every later attempt counts as a
    // retry.
    bool failedOnce = false;
    JsonDict parameters;
    KesGmGameSettings gameSettings;
    TimeSpan serverClientDifference;
    DateTime serverTime;
    int32_t simulatePlatform = 0;
    std::shared_ptr<KesGmConfig> config;
    std::unique_ptr<KesGmReporting> reporting;
    std::unique_ptr<KesGmLiveTune> liveTune;
    std::unique_ptr<KesGmPlayerProgress> playerProgress;
};

State& S() {
    // Built on first use, so a static initializer elsewhere can call the accessors without
    // depending on initialization order.
    static State state;
    return state;
}

const KesLog& Log() {
    static const KesLog log("KesGm", DebugLevels::Debug);
    return log;
}

}  // namespace

// Holds the checked values of an answer until all of them have been read, so a bad answer changes
// nothing in State. The two optionals are empty when the server left those fields out.
struct KesGm::InitAnswer {
    int64_t playerId = 0;
    std::optional<std::pair<int32_t, int32_t>> abTest;
    KesGmGameSettings gameSettings;
    std::optional<DateTime> serverTime;
};

// ---- Construction and state ------------------------------------------------------------------

KesGm::KesGm(KesGmGameSettings gameSettings) {
    // Player id, status, configuration and server time are left as they are; only the settings and
    // the sub-objects are replaced.
    State& s = S();
    // The old sub-objects go first, so none of their routines or handlers outlives them next to
    // the new ones.
    s.playerProgress.reset();
    s.liveTune.reset();
    s.reporting.reset();
    // Must come before the player progress is made, which takes its enabled flag from the stored
    // settings.
    s.gameSettings = std::move(gameSettings);
    s.reporting = std::make_unique<KesGmReporting>();
    s.liveTune = std::make_unique<KesGmLiveTune>();
    s.playerProgress = std::make_unique<KesGmPlayerProgress>(s.gameSettings.PersistentProgressEnabled);
}

int64_t KesGm::PlayerId() { return S().playerId; }
KesGm::InitializationStatus KesGm::Status() { return S().status; }
// The pointer is borrowed and null before Initialize. A later Initialize may replace the
// configuration behind it, so don't keep it.
KesGmConfig* KesGm::Config() { return S().config.get(); }
KesGmGameSettings& KesGm::GameSettings() { return S().gameSettings; }
const JsonDict& KesGm::Parameters() { return S().parameters; }
// This and the next two return null until a KesGm is constructed, and constructing another one
// deletes the objects behind earlier pointers.
KesGmReporting* KesGm::Reporting() { return S().reporting.get(); }
KesGmLiveTune* KesGm::LiveTune() { return S().liveTune.get(); }
KesGmPlayerProgress* KesGm::PlayerProgress() { return S().playerProgress.get(); }
bool KesGm::HasUnsentReports() {
    // Asks player progress first, then session reporting; a part that does not exist yet counts as
    // having nothing unsent.
    const State& s = S();
    return (s.playerProgress && s.playerProgress->HasUnsent()) ||
           (s.reporting && s.reporting->SessionReporting().HasUnsent());
}
int32_t KesGm::SimulatePlatform() { return S().simulatePlatform; }
void KesGm::SetSimulatePlatform(int32_t platform) { S().simulatePlatform = platform; }
DateTime KesGm::ServerTime() { return S().serverTime; }

KesRemoteSettingsProvider& KesGm::RemoteSettings() {
    // Never freed: remote variables held by statics may unsubscribe from it during exit.
    static KesGmRemoteSettings* provider = new KesGmRemoteSettings();
    return *provider;
}

void KesGm::SetStatus(InitializationStatus status) {
    // Setting the current status again raises no event. The new value is stored before the event,
    // so a handler that reads Status() sees it.
    if (status == S().status) return;
    S().status = status;
    StatusChanged.Raise(status);
}

std::string KesGm::KesGmTrackerUrl() {
    // Accepts the setting with or without trailing slashes and with or without the last segment:
    // "host//" gives "host/tracker", and "host/tracker/" gives the same, not a doubled segment.
    std::string base = Settings::GetString("gm.url");
    while (base.ends_with('/')) base.pop_back();
    return base.ends_with("/tracker") ? base : base + "/tracker";
}

int KesGm::ReportTimeoutSeconds() {
    // A zero or negative setting falls back to the same 60 seconds as a missing one.
    const int seconds = Settings::GetInt("gm.reportTimeoutSeconds", 60);
    return seconds > 0 ? seconds : 60;
}

DateTime KesGm::ServerTimeNow() {
    const DateTime now = DateTime::UtcNow();
    if (!IsInitialized()) return now;
    // The stored difference is device time minus server time, so it is subtracted. With the device
    // at 12:00:10 and the server at 12:00:00 the difference is 10 s, and the result is 12:00:00.
    // Before initialization the device's own UTC time is returned.
    return now.Add(TimeSpan(-S().serverClientDifference.Ticks()));
}

// ---- Starting --------------------------------------------------------------------------------

void KesGm::Initialize(std::shared_ptr<KesGmConfig> config) {
    if (IsInitialized()) {
        Log().Error("Already initialized!", "Initialize");
        return;
    }
    // Stored before the check because the routine, CreateRequest and the retry all read it from
    // State. A null configuration or a zero game id stops here, with the status unchanged and no
    // retry scheduled.
    S().config = std::move(config);
    if (!S().config || S().config->GameId() == 0) {
        Log().Error("Please change default gameId to a valid value!", "Initialize");
        return;
    }
    // The GM controller starts the watcher first; this only covers a facade used without it.
    InternetConnectionController::Initialize();
    if (!InternetConnectionController::HasConnection())
        SetStatus(InitializationStatus::WaitingToConnectInternet);
    // The wait is left to the connection controller; the status set above only tells listeners why
    // nothing has been sent yet.
    InternetConnectionController::DoAfterConnectionAvailable(&KesGm::StartInitializeRoutine);
}

void KesGm::StartInitializeRoutine() {
    Log().Debug("Initialization is started", "Initialize");
    SetStatus(InitializationStatus::Initializing);
    // The name gives the routine a tracking key, so a second start while an attempt is still
    // running is refused with an error instead of sending two requests.
    CoroutineController::StartCoroutine(InitializeRoutine().Named("KesGm", "InitializeRoutine"));
}

bool KesGm::WaitUntilWithTimeout::KeepWaiting() {
    // The time is taken off before the condition is tested, so the timeout wins when both fall in
    // the same call. With 5 s and steps of 0.5 s, the tenth call ends the wait whatever the
    // condition says.
    _remaining -= Time::DeltaTime();
    if (_remaining <= 0) return false;
    return !_predicate();
}

// ---- One attempt -----------------------------------------------------------------------------

Routine KesGm::InitializeRoutine() {
    // Checked again because the routine takes its first step a frame after it was started.
    if (IsInitialized()) {
        Log().Error("Already initialized!", "InitializeRoutine");
        co_return;
    }
    // The local copy keeps the configuration alive across the yields below, even if another
    // Initialize replaces the one in State.
    std::shared_ptr<KesGmConfig> config = S().config;
    // Only iOS waits for the advertising id, for at most 5 seconds. A timeout is not an error: the
    // request then goes out with whatever the configuration holds.
    if (Application::Platform() == RuntimePlatform::IPhonePlayer) {
        // Made before the yield: g++ 12 can destroy a temporary of a co_yield expression twice.
        auto wait = std::make_shared<WaitUntilWithTimeout>(
            5.0f, [config] { return config->IsAdvertisingIdReceived; });
        co_yield std::shared_ptr<CustomYieldInstruction>(std::move(wait));
    }

    LogInitSummary(*config);
    // Read after the wait and kept in a local, so the form and the later mark in Accept agree even
    // if the id arrives while the request is under way.
    const bool withAdvertisingId = !config->AdvertisingId().empty();
    int timeoutSeconds = 5;
    // The first attempt gives up after 5 seconds; once any attempt has failed, later ones get 10
    // and show the retrying status instead of Initializing.
    if (S().failedOnce) {
        SetStatus(InitializationStatus::RetryingToSolveConnectionProblems);
        timeoutSeconds = 10;
    }
    Log().Debug("Sending INITIALIZATION request", "InitializeRoutine");
    auto request = HttpRequest::Post({.url = KesGmTrackerUrl() + "/initialize",
                                      .form = CreateInitRequest(*config, withAdvertisingId),
                                      .timeoutSeconds = timeoutSeconds,
                                      .chunkedTransfer = false,
                                      .expectContinue = false});
    co_yield request;
    Log().Debug("Received initialization response.", "InitializeRoutine");

    std::optional<JsonDict> result;
    // The body is only parsed when the response code is 200; any other code fails at once with the
    // request's own error.
    if (request->ResponseCode() != 200 || !KesGmHelper::GetServerResult(request->Text(), result)) {
        Fail(*request, request->Error());
        co_return;
    }
    // An answer that reads as success but lacks what the client needs is a failed attempt too,
    // so the client retries instead of staying half initialized.
    std::string problem;
    std::optional<InitAnswer> answer = ReadInitAnswer(*result, problem);
    if (!answer) {
        Fail(*request, problem);
        co_return;
    }
    // The dictionary can be moved away because the answer holds its own copies of the values read
    // from it.
    Accept(std::move(*result), *answer, withAdvertisingId);
}

void KesGm::LogInitSummary(const KesGmConfig& config) {
    // Skips building the text when debug messages would not be logged.
    if (!Log().Passes(DebugLevels::Debug)) return;
    // The secret key stays out of the log.
    Log().Debug(
        fmt::format("Initialize: \nGameId: {}\nPlatform: {}\nDeviceId: {}\nAdvertisingId: {}\nUserAge: {}\n"
                    "Lang: {}\nDeviceModel: {}\nDeviceOs: {}",
                    config.GameId(), config.PlatformId(), config.DeviceId(), config.AdvertisingId(),
                    config.UserAge(), config.Language(), config.DeviceModel(), config.DeviceOs()),
        "InitializeRoutine");
}

HttpForm KesGm::CreateRequest() {
    const KesGmConfig* config = Config();
    // The fields common to requests come from the configuration, so a call before Initialize
    // throws instead of sending a form without identity.
    if (!config) throw std::logic_error("KesGm::CreateRequest needs the configuration that Initialize takes");
    HttpForm form;
    form.Add("clientApiVersion", fmt::format("{}", ClientApiVersion));
    form.Add("secretKey", config->SecretKey());
    form.Add("gameId", config->GameId());
    return form;
}

HttpForm KesGm::CreateInitRequest(const KesGmConfig& config, bool withAdvertisingId) {
    HttpForm form = CreateRequest();
    form.Add("platform", config.PlatformId());
    form.Add("environment", static_cast<int>(config.Environment()));
    form.Add("deviceId", config.DeviceId());
    form.Add("userAge", config.UserAge());
    form.Add("lang", config.Language());
    form.Add("deviceModel", config.DeviceModel());
    form.Add("deviceOs", config.DeviceOs());
    form.Add("clientVersion", fmt::format("{}", config.ClientVersion()));
    // Without an id the field is left out altogether, not sent empty.
    if (withAdvertisingId) form.Add("advertiserId", config.AdvertisingId());
    form.Add("refSource", config.GetNonEmptyRefSource());
    form.Add("adjustId", "NotIntegrated");
    return form;
}

// ---- The answer ------------------------------------------------------------------------------

std::optional<KesGm::InitAnswer> KesGm::ReadInitAnswer(const JsonDict& parameters, std::string& problem) {
    InitAnswer answer;
    const JsonValue* playerId = parameters.Find("playerId");
    // No conversion is tried here, unlike the fields below: the value must be a JSON integer, and
    // 0 counts as missing because it is also the value PlayerId() has before any answer.
    if (!playerId || !playerId->IsInt() || playerId->AsInt() == 0) {
        problem = "the answer has no \"playerId\" integer";
        return std::nullopt;
    }
    answer.playerId = playerId->AsInt();

    // The test is optional, but an id needs a group: an id alone fails the whole answer, while a
    // group alone is ignored.
    if (const JsonValue* abTestId = parameters.Find("abTestId")) {
        const JsonValue* abTestGroup = parameters.Find("abTestGroup");
        auto id = ValueConversion::Convert<int32_t>(*abTestId);
        auto group = abTestGroup ? ValueConversion::Convert<int32_t>(*abTestGroup) : std::nullopt;
        if (!id || !group) {
            problem = "the answer's \"abTestId\" and \"abTestGroup\" are not two integers";
            return std::nullopt;
        }
        answer.abTest = std::pair(*id, *group);
    }

    // The record travels as JSON text, not nested.
    const JsonValue* gameSettings = parameters.Find(GameSettingsKey);
    // Stays empty when the field is missing or not a string, and the message then ends without the
    // bracketed detail.
    std::string reason;
    std::optional<KesGmGameSettings> settings;
    if (gameSettings && gameSettings->IsString())
        settings = FromJson<KesGmGameSettings>(*gameSettings->TryString(), &reason);
    if (!settings) {
        problem = "the answer's \"gameSettings\" is not the JSON text of the game settings" +
                  (reason.empty() ? std::string() : " (" + reason + ")");
        return std::nullopt;
    }
    answer.gameSettings = *settings;

    if (const JsonValue* serverTime = parameters.Find(ServerTimeKey)) {
        auto milliseconds = ValueConversion::Convert<int64_t>(*serverTime);
        try {
            // A number outside the range of dates throws, and the empty handler leaves serverTime
            // unset, so it ends in the same error as a value that could not be converted. An
            // answer without the field is accepted.
            if (milliseconds) answer.serverTime = DateTimeExtensions::FromUnixTimestamp(*milliseconds);
        } catch (const std::out_of_range&) {
        }
        if (!answer.serverTime) {
            problem = "the answer's \"serverTime\" is not a Unix time in milliseconds";
            return std::nullopt;
        }
    }
    return answer;
}

void KesGm::Accept(JsonDict parameters, const InitAnswer& answer, bool sentAdvertisingId) {
    State& s = S();
    // Everything is stored before the event below, so its handlers find the player id, settings
    // and server time already in place.
    s.parameters = std::move(parameters);
    s.playerId = answer.playerId;
    if (answer.abTest) {
        s.config->SetAbTestId(answer.abTest->first);
        s.config->SetAbTestGroup(answer.abTest->second);
    }
    // Marked only when this request carried the id, since only then has the server received it.
    if (sentAdvertisingId) s.config->SetIsAdvertisingIdUpdated(true);
    s.gameSettings.CopyFrom(answer.gameSettings);
    if (answer.serverTime) SetServerTime(*answer.serverTime);
    // Handlers run while Status still shows the attempt; it turns Initialized right after.
    Initialized.Raise(s.parameters, s.gameSettings);
    SetStatus(InitializationStatus::Initialized);
    Log().Debug("Initialization to GM server completed! PlayerId: " + std::to_string(s.playerId),
                "InitializeRoutine");
}

void KesGm::Fail(const HttpRequest& request, const std::string& problem) {
    Log().Error(fmt::format("Initialization FAILED!\nresponseCode: {}\nerror: {}\ntext: {}",
                            request.ResponseCode(), problem, request.Text()),
                "InitializeRoutine");
    S().failedOnce = true;
    // Runs in real time, so a paused game still retries. The lambda reads the configuration when
    // it runs, and going through Initialize repeats the connection check before the next request.
    CoroutineController::DoAfterGivenTime(
        RetryIntervalSeconds, [] { Initialize(S().config); }, std::nullopt, false, true);
    SetStatus(InitializationStatus::Failed);
}

void KesGm::SetServerTime(DateTime serverTime) {
    State& s = S();
    s.serverTime = serverTime;
    // Positive when the device clock is ahead of the server. It is measured when the answer is
    // handled, so it includes the time the answer took to arrive.
    s.serverClientDifference = DateTime::UtcNow() - serverTime;
    Log().Info(fmt::format("Server Time is set to {} Time Difference is {}", ServerTimeNow().ToString(),
                           s.serverClientDifference.TotalSeconds()),
               "SetServerTime");
}

// ---- Store page and waiting ------------------------------------------------------------------

void KesGm::OpenStorePage() {
    // Android gets the Google Play form of the address; every other platform gets the App Store
    // form.
    const bool android = Application::Platform() == RuntimePlatform::Android;
    const std::string host = Settings::GetString(android ? "store.googlePlayHost" : "store.appStoreHost");
    if (host.empty()) {
        Log().Error(
            android ? "The setting store.googlePlayHost is empty" : "The setting store.appStoreHost is empty",
            "OpenStorePage");
        return;
    }
    const std::string id = UrlEncode(GameSettings().AppStoreId());
    Application::OpenURL(android ? host + "/store/apps/details?id=" + id : host + "/app/id" + id);
}

void KesGm::DoAfterInitialized(InitializedAction action) {
    // Once initialized, the action runs inside this call, before it returns; otherwise it waits
    // for the Initialized event. Callers must cope with both.
    if (IsInitialized()) {
        action(S().parameters, S().gameSettings);
        return;
    }
    // The handler needs its own subscription to remove itself, but that exists only after
    // Subscribe returns, so both sides share this holder, which is filled in afterwards.
    auto subscription = std::make_shared<EventSubscription>();
    *subscription = Initialized.Subscribe([subscription, action = std::move(action)](
                                              const JsonDict& parameters, const KesGmGameSettings& settings) {
        Initialized.Unsubscribe(*subscription);
        action(parameters, settings);
    });
}

void KesGm::DoAfterInitialized(std::function<void()> action) {
    // Wraps the action to drop the two arguments, so it follows the same timing as the form above.
    DoAfterInitialized([action = std::move(action)](const JsonDict&, const KesGmGameSettings&) { action(); });
}
