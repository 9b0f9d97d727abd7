// The one entry point for analytics events: Report hands an event to every listening connector
// (game analytics, engine analytics). The controller component in the first scene creates the
// connectors, reports "FirstOpen" on the installation's first session and "FirstLevelCompleted"
// once per installation.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/services/analytics_sdk.h"
#include "toolkit/analytics/kes_analytics_tool_connector.h"
#include "toolkit/analytics/supported_analytics_tools.h"
#include "toolkit/utils/kes_log.h"

class KesAnalyticsController : public Behaviour {
public:
    static constexpr const char* FirstLevelCompletedKey = "gmFirstLevelCompleted";
    // Written by earlier versions for the same flag; only its presence is read.
    static constexpr const char* FacebookFirstLevelCompletedKey = "facebookFirstLevelCompleted";

    // The fan-out channel: (event name, value to sum, parameters); every connector listens.
    static inline Event<const std::string&, std::optional<float>, const std::optional<AnalyticsParameters>&>
        ReportSent;
    // Raised once at the end of the start; every connector listens.
    static inline Event<> AnalyticsControllerInitialized;

    // Reaches the connectors listening now; with none listening (before the controller's start)
    // the event is lost.
    static void Report(const std::string& eventName, std::optional<float> valueToSum = std::nullopt,
                       const std::optional<AnalyticsParameters>& parameters = std::nullopt);
    // Once per installation. The flag is stored only once a connector took the event; before the
    // controller's start the report is held and sent when it starts.
    static void ReportFirstLevelCompleted();

    const std::map<SupportedAnalyticsTools, std::unique_ptr<KesAnalyticsToolConnector>>& Connectors() const {
        return _kestroAnalyticsConnectors;
    }

protected:
    void Awake() override;

private:
    static inline bool s_firstLevelCompletedHeld = false;
    std::map<SupportedAnalyticsTools, std::unique_ptr<KesAnalyticsToolConnector>> _kestroAnalyticsConnectors;

    static KesLog& Log();
    static bool FirstLevelCompleted();
    static void SetFirstLevelCompleted(bool completed);

    void AddConnectors();
    void Initialize();
    static void TransferFacebookPref();
};
