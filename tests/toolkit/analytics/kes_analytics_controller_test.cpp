// The analytics fan-out: connectors listen only from the controller's start, the game analytics
// service starts with the GM player id and gets design events after it, "FirstOpen" on a first
// session, "FirstLevelCompleted" once per installation (held until the controller starts).
#include "toolkit/analytics/kes_analytics_controller.h"

#include <gtest/gtest.h>

#include "analytics_fixture.h"
#include "platform/storage/prefs.h"

namespace {
using Calls = std::vector<std::string>;
}  // namespace

TEST_F(AnalyticsTest, AFreshInstallationStartsTheServiceWithThePlayerIdThenReportsFirstOpen) {
    StartAnalytics();
    StartGmOffline();
    KesAnalyticsController::Report("Waiting");
    EXPECT_EQ(EngineEvents(), Calls{"Waiting"});
    EXPECT_TRUE(GameAnalyticsCalls().empty());  // design events wait for the GM client

    GoOnline();
    // The custom id is the player id in plain digits, set before the service starts; events
    // that waited go out after it in the order they were queued, and none is dropped as too early.
    EXPECT_EQ(GameAnalyticsCalls(), (Calls{"setCustomId 123456789012", "initialize",
                                           "newDesignEvent FirstOpen", "newDesignEvent Waiting"}));
    for (const auto& e : Sent(GameAnalyticsSdk::ServiceName)) {
        if (e["call"] == "newDesignEvent") {
            EXPECT_TRUE(e["accepted"].get<bool>()) << e.dump();
        }
    }
    EXPECT_EQ(EngineEvents(), (Calls{"Waiting", "FirstOpen"}));
    EXPECT_TRUE(log.Contains(LogType::Debug,
                             "[KesAnalyticsToolConnector] : Connector for Game Analytics initializing."));
}

TEST_F(AnalyticsTest, AControllerStartedAfterTheGmClientStillSendsFirstOpenAfterTheServiceStarted) {
    StartController();
    ASSERT_TRUE(Pump([] { return KesGm::IsInitialized(); }));
    StartAnalytics();
    EXPECT_EQ(GameAnalyticsCalls(),
              (Calls{"setCustomId 123456789012", "initialize", "newDesignEvent FirstOpen"}));
}

TEST_F(AnalyticsTest, ALaterSessionReportsNoFirstOpen) {
    Prefs::SetInt(KesGmConfig::IsFirstTimeKey, 0);
    StartAnalytics();
    StartController();
    ASSERT_TRUE(Pump([] { return KesGm::IsInitialized(); }));
    engine.Step(kFrame);
    EXPECT_EQ(GameAnalyticsCalls(), (Calls{"setCustomId 123456789012", "initialize"}));
    EXPECT_TRUE(EngineEvents().empty());
}

TEST_F(AnalyticsTest, ReportsBeforeTheControllerStartsReachNoConnectorAndAreLost) {
    KesAnalyticsController::Report("TooEarly");
    StartAnalytics();
    KesAnalyticsController::Report("OnTime", 2.5f, AnalyticsParameters{{"b", 2}, {"a", std::string("x")}});
    StartController();
    ASSERT_TRUE(Pump([] { return KesGm::IsInitialized(); }));
    EXPECT_EQ(EngineEvents(), (Calls{"OnTime", "FirstOpen"}));
    // The engine's service gets the parameters as given; the value to sum goes nowhere.
    EXPECT_EQ(Sent(EngineAnalytics::ServiceName)[0]["parameters"].dump(), R"({"b":2,"a":"x"})");
    EXPECT_EQ(GameAnalyticsCalls().back(), "newDesignEvent OnTime:b_2:a_x");
}

TEST_F(AnalyticsTest, FirstLevelCompletedIsSentOnceAndStoredOnlyOnceAConnectorTookIt) {
    // Before the controller starts nothing listens: the report waits, unmarked.
    KesAnalyticsController::ReportFirstLevelCompleted();
    EXPECT_FALSE(Prefs::HasKey(KesAnalyticsController::FirstLevelCompletedKey));
    EXPECT_TRUE(EngineEvents().empty());

    StartAnalytics();
    EXPECT_EQ(EngineEvents(), Calls{"FirstLevelCompleted"});
    EXPECT_EQ(Prefs::GetInt(KesAnalyticsController::FirstLevelCompletedKey), 1);

    KesAnalyticsController::ReportFirstLevelCompleted();
    EXPECT_EQ(EngineEvents(), Calls{"FirstLevelCompleted"});
}

TEST_F(AnalyticsTest, AnInstallationWithTheOlderKeyNeverReportsFirstLevelCompleted) {
    Prefs::SetInt(KesAnalyticsController::FacebookFirstLevelCompletedKey, 1);
    KesAnalyticsController::ReportFirstLevelCompleted();  // held until the start, then dropped
    StartAnalytics();
    EXPECT_EQ(Prefs::GetInt(KesAnalyticsController::FirstLevelCompletedKey), 1);
    KesAnalyticsController::ReportFirstLevelCompleted();
    EXPECT_TRUE(EngineEvents().empty());
    EXPECT_TRUE(log.Contains(LogType::Debug, "Replacing facebook level completed key."));
}

TEST_F(AnalyticsTest, ADestroyedControllerTakesItsConnectorsOffTheChannel) {
    KesAnalyticsController& controller = StartAnalytics();
    EXPECT_EQ(KesAnalyticsController::ReportSent.ListenerCount(), 2u);
    DestroyImmediate(&controller.gameObject());
    EXPECT_FALSE(KesAnalyticsController::ReportSent.HasListeners());
    EXPECT_FALSE(KesAnalyticsController::AnalyticsControllerInitialized.HasListeners());
}
