// Sends every reported event to the engine's analytics service as a custom event, parameters
// unchanged.
#pragma once

#include "toolkit/analytics/kes_analytics_tool_connector.h"

class KesEngineAnalyticsConnector final : public KesAnalyticsToolConnector {
public:
    std::string ConnectorName() const override { return "Engine Analytics"; }
    void Report(const std::string& eventName, std::optional<float> valueToSum,
                const std::optional<AnalyticsParameters>& parameters) override;
};
