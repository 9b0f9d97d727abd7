// Sends every reported event to the game analytics service as a design event once the GM client
// has initialized; the GM player id becomes the service's custom user id.
#pragma once

#include "toolkit/analytics/kes_analytics_tool_connector.h"

class KesGameAnalyticsConnector final : public KesAnalyticsToolConnector {
public:
    static constexpr int MaxParameters = 4;

    std::string ConnectorName() const override { return "Game Analytics"; }
    void InitializeConnector() override;
    void Report(const std::string& eventName, std::optional<float> valueToSum,
                const std::optional<AnalyticsParameters>& parameters) override;

    // "event:key_value:key_value..." with the first four parameters; a ':' inside a key or a
    // value becomes '-', so the id keeps its at most five parts.
    static std::string MapDictionaryToHierarchyString(
        const std::string& eventName, const std::optional<AnalyticsParameters>& inputDictionary);
};
