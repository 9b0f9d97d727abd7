/*
 * Turns events into colon-separated ids and sends them as design events. Both the SDK's start and
 * every event go through KesGm::DoAfterInitialized, so neither happens before the GM client is
 * ready. InitializeConnector registers the SDK's start in the same call that begins listening,
 * ahead of the events reported afterwards.
 */
#include "toolkit/analytics/kes_game_analytics_connector.h"

#include <fmt/format.h>
#include <algorithm>

#include "toolkit/gm/kes_gm.h"

namespace {
// The service splits ids at colons.
std::string WithoutColons(std::string text) {
    std::replace(text.begin(), text.end(), ':', '-');
    return text;
}
}  // namespace

void KesGameAnalyticsConnector::InitializeConnector() {
    // The base call subscribes Report to the controller's channel; without it no event would reach
    // this connector.
    KesAnalyticsToolConnector::InitializeConnector();
    DudLog().Debug("Waiting for Game Master to initialize.");
    KesGm::DoAfterInitialized([] {
        DudLog().Debug("Game Master initialized. Initializing the SDK.");
        GameAnalyticsSdk::SetCustomId(std::to_string(KesGm::PlayerId()));
        DudLog().Debug("Starting  to initialize the SDK");
        DudLog().Debug("Initializing the GameAnalytics SDK");
        GameAnalyticsSdk::Initialize();
    });
}

void KesGameAnalyticsConnector::Report(const std::string& eventName, std::optional<float> /*valueToSum*/,
                                       const std::optional<AnalyticsParameters>& parameters) {
    DudLog().Debug("Trying to send custom event report with " + ConnectorName());
    // Runs after this connector may be gone: it holds copies, not the connector.
    KesGm::DoAfterInitialized([eventName, parameters] {
        const std::string id = MapDictionaryToHierarchyString(eventName, parameters);
        DudLog().Debug("Game Analytics sending New Design Event");
        GameAnalyticsSdk::NewDesignEvent(id);
    });
}

std::string KesGameAnalyticsConnector::MapDictionaryToHierarchyString(
    const std::string& eventName, const std::optional<AnalyticsParameters>& inputDictionary) {
    std::string id = eventName;
    if (!inputDictionary) return id;
    // An empty set of parameters is only logged as a likely mistake; the event still goes out
    // under its bare name, as it does with no set at all.
    if (inputDictionary->empty()) {
        DudLog().Debug(
            fmt::format("You have tried to send an event with empty parameters dictionary in {0} event. "
                        "You either forgot to add keys in that dictionary, or unnecessarily added that "
                        "parameter variable.",
                        eventName));
        return id;
    }
    // With six parameters the count is min(4, 6) = 4, so the last two are left out of the id.
    const size_t count = std::min<size_t>(MaxParameters, inputDictionary->size());
    for (size_t i = 0; i < count; ++i) {
        const auto& [key, value] = (*inputDictionary)[i];
        // Event "Win" with key "mode" and text value "a:b" becomes "Win:mode_a-b". The separating
        // colon is added after the cleaning, so it stays.
        id += ":" + WithoutColons(key) + "_" + WithoutColons(AnalyticsValueText(value));
    }
    return id;
}
