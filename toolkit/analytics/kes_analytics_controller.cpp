/*
 * Passes analytics events to the subscribers of ReportSent and keeps the once-only first level
 * flag in the preferences. Awake creates the connectors, whose constructors subscribe to
 * AnalyticsControllerInitialized; raising that event makes them subscribe to ReportSent, and only
 * from then on can an event reach them. A first level report made before that is remembered in a
 * static flag and sent as the last step of Initialize.
 */
#include "toolkit/analytics/kes_analytics_controller.h"

#include "platform/core/engine.h"
#include "platform/storage/prefs.h"
#include "toolkit/analytics/kes_engine_analytics_connector.h"
#include "toolkit/analytics/kes_game_analytics_connector.h"
#include "toolkit/gm/kes_gm.h"

KesLog& KesAnalyticsController::Log() {
    static KesLog log("KesAnalyticsController", DebugLevels::Debug);
    return log;
}

bool KesAnalyticsController::FirstLevelCompleted() { return Prefs::GetInt(FirstLevelCompletedKey, 0) == 1; }

void KesAnalyticsController::SetFirstLevelCompleted(bool completed) {
    Prefs::SetInt(FirstLevelCompletedKey, completed ? 1 : 0);
}

void KesAnalyticsController::Report(const std::string& eventName, std::optional<float> valueToSum,
                                    const std::optional<AnalyticsParameters>& parameters) {
    if (ReportSent.HasListeners()) ReportSent.Raise(eventName, valueToSum, parameters);
}

void KesAnalyticsController::ReportFirstLevelCompleted() {
    if (FirstLevelCompleted()) return;
    if (!ReportSent.HasListeners()) {
        // Marking it now would lose the installation's only report.
        Log().Debug("No connector listens yet; the report waits for the controller.",
                    "ReportFirstLevelCompleted");
        s_firstLevelCompletedHeld = true;
        return;
    }
    s_firstLevelCompletedHeld = false;
    Report("FirstLevelCompleted");
    SetFirstLevelCompleted(true);
}

void KesAnalyticsController::Awake() {
    DontDestroyOnLoad(gameObject());
    // The connectors have to exist before Initialize raises its event, since they subscribe to it
    // on construction.
    AddConnectors();
    Initialize();
}

void KesAnalyticsController::AddConnectors() {
    _kestroAnalyticsConnectors[SupportedAnalyticsTools::EngineAnalytics] =
        std::make_unique<KesEngineAnalyticsConnector>();
    _kestroAnalyticsConnectors[SupportedAnalyticsTools::GameAnalytics] =
        std::make_unique<KesGameAnalyticsConnector>();
}

void KesAnalyticsController::Initialize() {
    Log().Debug("Initializing the controller.");
    // This runs before the held report is looked at, so an installation that carries the older key
    // counts as done and does not report again.
    TransferFacebookPref();
    // The connectors start first: with the GM client already initialized, "FirstOpen" goes out at
    // once, and the game analytics service must be initialized (custom id set) before it.
    AnalyticsControllerInitialized.Raise();
    KesGm::DoAfterInitialized([] {
        if (KesGm::Config() && KesGm::Config()->IsFirstSession()) Report("FirstOpen");
    });
    if (s_firstLevelCompletedHeld) ReportFirstLevelCompleted();
}

void KesAnalyticsController::TransferFacebookPref() {
    // Presence alone decides, whatever value is stored. The key is left in place, so later starts
    // write the same flag again, which changes nothing.
    if (!Prefs::HasKey(FacebookFirstLevelCompletedKey)) return;
    Log().Debug("Replacing facebook level completed key.");
    SetFirstLevelCompleted(true);
}
