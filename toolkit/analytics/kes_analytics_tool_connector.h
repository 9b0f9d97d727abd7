// The base of the analytics connectors: each listens to the controller's fan-out once the
// controller has initialized, and passes the events on to its service.
#pragma once

#include <optional>
#include <string>

#include "platform/services/analytics_sdk.h"
#include "toolkit/utils/kes_log.h"

class KesAnalyticsToolConnector {
public:
    // Subscribes InitializeConnector to KesAnalyticsController::AnalyticsControllerInitialized.
    KesAnalyticsToolConnector();
    virtual ~KesAnalyticsToolConnector();
    KesAnalyticsToolConnector(const KesAnalyticsToolConnector&) = delete;
    KesAnalyticsToolConnector& operator=(const KesAnalyticsToolConnector&) = delete;

    virtual std::string ConnectorName() const = 0;
    // Starts listening to KesAnalyticsController::ReportSent.
    virtual void InitializeConnector();
    virtual void Report(const std::string& eventName, std::optional<float> valueToSum,
                        const std::optional<AnalyticsParameters>& parameters) = 0;

protected:
    static KesLog& DudLog();
};
