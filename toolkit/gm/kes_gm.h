// The GM backend client's facade: the init request and its retry, the status it publishes, the
// values the answer gives (player id, game settings, server time), the common request fields
// and the sub-objects the other GM pieces hang off. Static; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/event.h"
#include "platform/core/json.h"
#include "platform/core/routine.h"
#include "platform/net/http.h"
#include "toolkit/gm/kes_gm_config.h"
#include "toolkit/gm/kes_gm_game_settings.h"
#include "toolkit/gm/kes_gm_live_tune.h"
#include "toolkit/gm/kes_gm_player_progress.h"
#include "toolkit/gm/kes_gm_reporting.h"
#include "toolkit/utils/date_time.h"

class KesRemoteSettingsProvider;

class KesGm {
public:
    static constexpr const char* DisplayName = "Kestro GM";
    static constexpr double ClientApiVersion = 1.2;
    static constexpr float RetryIntervalSeconds = 10.0f;
    static constexpr const char* GameSettingsKey = "gameSettings";
    static constexpr const char* ServerTimeKey = "serverTime";

    // The numbers are part of the contract; there is no 4.
    enum class InitializationStatus : int {
        Failed = -1,
        NotStarted = 0,
        Initializing = 1,
        RetryingToSolveConnectionProblems = 2,
        WaitingToConnectInternet = 3,
        Initialized = 5,
    };

    // Waits until the predicate holds or `timeout` seconds of scaled game time have passed.
    class WaitUntilWithTimeout final : public CustomYieldInstruction {
    public:
        WaitUntilWithTimeout(float timeout, std::function<bool()> predicate)
            : _predicate(std::move(predicate)), _remaining(timeout) {}
        bool KeepWaiting() override;

    private:
        std::function<bool()> _predicate;
        float _remaining;
    };

    using InitializedAction =
        std::function<void(const JsonDict& parameters, const KesGmGameSettings& gameSettings)>;

    // Raised once, when an init answer is accepted (before Status turns Initialized).
    static inline Event<const JsonDict&, const KesGmGameSettings&> Initialized;
    static inline Event<InitializationStatus> StatusChanged;

    // Used once, by the GM controller, for its effect on the static state: takes the defaults,
    // then makes the reporter, the live tuner and the progress tracker, in that order.
    explicit KesGm(KesGmGameSettings gameSettings);

    // Sends the init request once a connection is available; a failed attempt is retried after
    // 10 s of real time, without limit.
    static void Initialize(std::shared_ptr<KesGmConfig> config);

    static bool IsInitialized() { return PlayerId() != 0; }
    static int64_t PlayerId();
    static InitializationStatus Status();
    static KesGmConfig* Config();
    static KesGmGameSettings& GameSettings();
    // The accepted init answer's envelope; empty before.
    static const JsonDict& Parameters();
    static KesRemoteSettingsProvider& RemoteSettings();
    static KesGmReporting* Reporting();
    static KesGmLiveTune* LiveTune();
    static KesGmPlayerProgress* PlayerProgress();
    // Reports kept to be sent: finished plays and session entries the backend has not accepted,
    // or accepted entries not yet confirmed. A program that ends on purpose can give them time.
    static bool HasUnsentReports();

    // The setting "gm.url" followed by "/tracker".
    static std::string KesGmTrackerUrl();
    // The time-out of the reports the protocol sends without one (payment, performance), so a
    // stalled connection ends as a failed attempt: "gm.reportTimeoutSeconds", 60 by default.
    static int ReportTimeoutSeconds();
    // The platform id reported on platforms other than iOS and Android.
    static int32_t SimulatePlatform();
    static void SetSimulatePlatform(int32_t platform);

    // The device's UTC time corrected by the server's clock once initialized.
    static DateTime ServerTimeNow();
    static DateTime ServerTime();

    // A form with the common fields: "clientApiVersion", "secretKey", "gameId". Throws
    // std::logic_error before Initialize gave a configuration.
    static HttpForm CreateRequest();
    // The app's store page: Google Play on Android, the App Store elsewhere; hosts are the
    // settings "store.googlePlayHost" and "store.appStoreHost".
    static void OpenStorePage();

    // Runs the action now when initialized, otherwise once, when Initialized is raised.
    static void DoAfterInitialized(InitializedAction action);
    static void DoAfterInitialized(std::function<void()> action);

private:
    struct InitAnswer;

    static void SetStatus(InitializationStatus status);
    static void StartInitializeRoutine();
    static Routine InitializeRoutine();
    static HttpForm CreateInitRequest(const KesGmConfig& config, bool withAdvertisingId);
    static void LogInitSummary(const KesGmConfig& config);
    // The answer's values, or the reason it cannot be taken.
    static std::optional<InitAnswer> ReadInitAnswer(const JsonDict& parameters, std::string& problem);
    static void Accept(JsonDict parameters, const InitAnswer& answer, bool sentAdvertisingId);
    static void Fail(const HttpRequest& request, const std::string& problem);
    static void SetServerTime(DateTime serverTime);
};
