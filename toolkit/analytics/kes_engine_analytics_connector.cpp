/*
 * Forwards each event to the engine's analytics service at once, without waiting for the GM
 * client, and ignores the value to sum.
 */
#include "toolkit/analytics/kes_engine_analytics_connector.h"

void KesEngineAnalyticsConnector::Report(const std::string& eventName, std::optional<float> /*valueToSum*/,
                                         const std::optional<AnalyticsParameters>& parameters) {
    DudLog().Debug("Trying to send custom event report with " + ConnectorName());
    DudLog().Debug("Engine Analytics sending New Custom Event");
    EngineAnalytics::CustomEvent(eventName, parameters);
}
