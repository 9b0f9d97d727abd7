// Design event ids: the event name and at most four "key_value" parts, in the parameters' order.
#include "toolkit/analytics/kes_game_analytics_connector.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

TEST(MapDictionaryToHierarchyString, TheIdHasTheNameAndAtMostFourKeyValueParts) {
    struct Case {
        const char* name;
        std::optional<AnalyticsParameters> parameters;
        const char* id;
    };
    // The limit cuts from the end: six parameters keep a to d and lose e and f. A true bool is
    // written as True, a null leaves nothing after the underscore, and a colon inside a key or
    // value becomes a dash, since the colon separates the parts of the id.
    const Case cases[] = {
        {"no parameters", std::nullopt, "Level"},
        {"empty parameters", AnalyticsParameters{}, "Level"},
        {"two", AnalyticsParameters{{"level", 3}, {"mode", std::string("hard")}}, "Level:level_3:mode_hard"},
        {"six: the first four",
         AnalyticsParameters{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}},
         "Level:a_1:b_2:c_3:d_4"},
        {"kinds", AnalyticsParameters{{"won", true}, {"ratio", 0.25f}, {"none", nullptr}},
         "Level:won_True:ratio_0.25:none_"},
        {"colons inside keys and values",
         AnalyticsParameters{{"at:time", std::string("12:30")}, {"k", std::string("a:b:c")}},
         "Level:at-time_12-30:k_a-b-c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KesGameAnalyticsConnector::MapDictionaryToHierarchyString("Level", c.parameters), c.id)
            << c.name;
}

TEST(MapDictionaryToHierarchyString, AnEmptyDictionaryIsLogged) {
    // The expected entry is of the Debug type, so debug mode is on before the call, and the
    // capture must exist by then to hold it. The returned id is not checked here: the table above
    // covers it.
    KesLog::SetDebugModeOn(true);
    LogCapture log;
    KesGameAnalyticsConnector::MapDictionaryToHierarchyString("Quiet", AnalyticsParameters{});
    EXPECT_TRUE(log.Contains(
        LogType::Debug, "You have tried to send an event with empty parameters dictionary in Quiet event."));
}
