/*
 * Ties a connector's lifetime to the controller's two static events. Construction subscribes to
 * the initialized event, which later calls InitializeConnector, and that in turn subscribes Report
 * to the event channel.
 */
#include "toolkit/analytics/kes_analytics_tool_connector.h"

#include <fmt/format.h>

#include "toolkit/analytics/kes_analytics_controller.h"

KesLog& KesAnalyticsToolConnector::DudLog() {
    static KesLog log("KesAnalyticsToolConnector", DebugLevels::Debug);
    return log;
}

KesAnalyticsToolConnector::KesAnalyticsToolConnector() {
    KesAnalyticsController::AnalyticsControllerInitialized.Subscribe(
        this, &KesAnalyticsToolConnector::InitializeConnector);
}

KesAnalyticsToolConnector::~KesAnalyticsToolConnector() {
    // Both events are static and outlive the connector; a subscription left behind would call into
    // a destroyed object.
    KesAnalyticsController::AnalyticsControllerInitialized.UnsubscribeAll(this);
    KesAnalyticsController::ReportSent.UnsubscribeAll(this);
}

void KesAnalyticsToolConnector::InitializeConnector() {
    DudLog().Debug(fmt::format("Connector for {0} initializing.", ConnectorName()));
    KesAnalyticsController::ReportSent.Subscribe(this, &KesAnalyticsToolConnector::Report);
    DudLog().Debug(fmt::format("{0} Connector listening...", ConnectorName()));
}
