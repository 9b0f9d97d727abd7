// Stand-ins for the two analytics services: the game analytics SDK (custom user id, initialize,
// design events) and the engine's analytics service (custom events with parameters). Nothing
// leaves the machine: every call is recorded through ServiceEvents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// A parameter value as callers hand it over; null is a parameter without a value.
using AnalyticsValue = std::variant<std::nullptr_t, bool, int32_t, int64_t, float, double, std::string>;
// Parameters in the order they were given (the order event ids are built in).
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

// The value's default text form: "True"/"False", decimal digits, the shortest text that reads
// back the same number, the string itself, "" for null.
std::string AnalyticsValueText(const AnalyticsValue& value);

class GameAnalyticsSdk {
public:
    static constexpr const char* ServiceName = "GameAnalyticsSdk";

    // Set before Initialize, so the first session carries it.
    static void SetCustomId(const std::string& customId);
    static void Initialize();
    // The service accepts at most five colon-separated parts; a design event sent before
    // Initialize is dropped by the service (recorded with "accepted": false).
    static void NewDesignEvent(const std::string& eventId);

    static bool IsInitialized();
    static const std::string& CustomId();
    // Forgets the state (tests).
    static void Reset();
};

class EngineAnalytics {
public:
    static constexpr const char* ServiceName = "EngineAnalytics";

    static void CustomEvent(const std::string& eventName,
                            const std::optional<AnalyticsParameters>& parameters);
};
