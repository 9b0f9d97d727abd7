/*
 * Records analytics calls as service events instead of sending them. The game analytics half keeps
 * its custom id and an initialized flag in one process-wide state, which the setters change and
 * the event records read. The engine half holds no state: it turns its optional parameters into
 * JSON and records them at once. Both hand their fields to ServiceEvents::Record.
 */
#include "platform/services/analytics_sdk.h"

#include <fmt/format.h>

#include "platform/services/service_events.h"

namespace {

struct GameAnalyticsState {
    bool initialized = false;
    std::string customId;
};

GameAnalyticsState& GameAnalytics() {
    static GameAnalyticsState state;
    return state;
}

// The lambda's declared return type lets both branches, null and plain value, convert to the same
// JSON type.
nlohmann::ordered_json ToJson(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::nullptr_t>)
                return nullptr;
            else
                return v;
        },
        value);
}

}  // namespace

std::string AnalyticsValueText(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // Bool has its own branch because fmt would print "true" in lower case.
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                return {};
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "True" : "False";
            else if constexpr (std::is_same_v<T, std::string>)
                return v;
            else
                return fmt::format("{}", v);
        },
        value);
}

void GameAnalyticsSdk::SetCustomId(const std::string& customId) {
    GameAnalytics().customId = customId;
    ServiceEvents::Record(ServiceName, "setCustomId", {{"customId", customId}});
}

// The record carries the id held at this moment, so an id set afterwards shows up just in its own
// setCustomId event.
void GameAnalyticsSdk::Initialize() {
    GameAnalytics().initialized = true;
    ServiceEvents::Record(ServiceName, "initialize", {{"customId", GameAnalytics().customId}});
}

void GameAnalyticsSdk::NewDesignEvent(const std::string& eventId) {
    ServiceEvents::Record(ServiceName, "newDesignEvent",
                          {{"eventId", eventId}, {"accepted", GameAnalytics().initialized}});
}

bool GameAnalyticsSdk::IsInitialized() { return GameAnalytics().initialized; }

const std::string& GameAnalyticsSdk::CustomId() { return GameAnalytics().customId; }

void GameAnalyticsSdk::Reset() { GameAnalytics() = {}; }

void EngineAnalytics::CustomEvent(const std::string& eventName,
                                  const std::optional<AnalyticsParameters>& parameters) {
    // No parameters stays JSON null, while a given but empty list becomes {}, so a reader can tell
    // the two apart.
    nlohmann::ordered_json fields = {{"eventName", eventName}, {"parameters", nullptr}};
    if (parameters) {
        fields["parameters"] = nlohmann::ordered_json::object();
        for (const auto& [key, value] : *parameters) fields["parameters"][key] = ToJson(value);
    }
    ServiceEvents::Record(ServiceName, "customEvent", fields);
}
