// The debug panel's options: their registration as the panel lists them, the player's level and
// coins through the stat store, the GM player id, the A/B test sends (which clear and quit only
// when accepted), clearing every preference, and the two test events.
#include "debug/debug_options.h"

#include <gtest/gtest.h>

#include "data/player_data.h"
#include "data/stat_keys.h"
#include "data/stats/player_stats.h"
#include "platform/services/service_events.h"
#include "platform/storage/obscured_prefs.h"
#include "toolkit/analytics/kes_analytics_controller.h"
#include "toolkit/gm/gm_report_fixture.h"

namespace {

// Drives the debug panel's options through their callbacks and checks the effects elsewhere. SetUp
// loads the settings and registers the options; a test then finds one by display name with
// Option() and calls its get, set or action. The results are read from the stat store, the two
// preference stores, the GM server's rows and the recorded service events. The stat store, server
// and GM client are not started by SetUp, so a test that needs them starts them first, and others
// can see how the options behave without them.
class DebugOptionsTest : public GmReportTest {
protected:
    DebugOptions& options = DebugOptions::Current();

    void SetUp() override {
        GmReportTest::SetUp();
        Settings::Load(GAME_CONFIG_DIR "/game.json");  // the shipped salt; the test's GM settings stay
        Settings::Set("app.deviceId", "debug-device");
        DebugOptions::OnStartup();
    }
    // The panel is reached through static calls, so its registrations are dropped here to keep
    // them from carrying over into the next test.
    void TearDown() override {
        DebugPanel::Reset();
        GmReportTest::TearDown();
    }

    // The option the panel lists under this display name.
    static const DebugOption& Option(const std::string& displayName) {
        // Searches the categories in panel order and returns the first match, so a display name
        // used twice would hide the later option. An unknown name throws, which fails the test
        // with that name in the message.
        for (const DebugCategory& category : DebugPanel::Categories())
            for (const DebugOption* option : category.options)
                if (option->displayName == displayName) return *option;
        throw std::out_of_range("no option " + displayName);
    }
    // Kept out of SetUp because one test needs the level and currency options without a stat store
    // behind them.
    static void BootStats() { PlayerStats::Initialize(PlayerData::Stats()); }
};

// A plain copy of what the panel shows for one option. The defaulted comparison lets the whole
// nested listing be checked with a single EXPECT_EQ, order included.
struct Listed {
    std::string name;
    bool editable;
    bool action;
    bool operator==(const Listed&) const = default;
};

}  // namespace

TEST_F(DebugOptionsTest, ThePanelListsTheOptionsByCategoryNameAndSortPriority) {
    DebugOptions::OnStartup();  // a second registration lists them once
    std::vector<std::pair<std::string, std::vector<Listed>>> listed;
    for (const DebugCategory& category : DebugPanel::Categories()) {
        // The reference stays valid only until the next emplace_back, so it is used within this
        // iteration alone.
        auto& entry = listed.emplace_back(category.name, std::vector<Listed>{});
        for (const DebugOption* option : category.options)
            entry.second.push_back({option->displayName, option->IsEditable(), option->IsAction()});
    }
    using L = std::vector<Listed>;
    // The two flags are editable, then action. PlayerId has neither, which makes it a read-only
    // line.
    const std::vector<std::pair<std::string, L>> expected = {
        {"AbTest", L{{"ABTestId", true, false},
                     {"ABTestGroup", true, false},
                     {"Update AbTest", false, true},
                     {"Clear AbTest", false, true}}},
        {"AnalyticsTest",
         L{{"SendStringAndIntParameter", false, true}, {"SendOnlyStringParameter", false, true}}},
        {"GamePlay", L{{"Level", true, false}, {"Currency", true, false}, {"PlayerId", false, false}}},
        {kDebugDefaultCategory, L{{"ClearPreferences", false, true}}},
    };
    EXPECT_EQ(listed, expected);
    // These are the ends of the AbTest category: priority 4 is listed first and 7 last.
    EXPECT_EQ(Option("ABTestId").sortOrder, 4);
    EXPECT_EQ(Option("Clear AbTest").sortOrder, 7);
}

TEST_F(DebugOptionsTest, PlayerIdReadsNotInitializedUntilTheGmClientHasOne) {
    // The getter returns a variant; std::get throws when it holds another type, so the type is
    // checked along with the value.
    EXPECT_EQ(std::get<std::string>(Option("PlayerId").get()), "Not Initialized yet.");
    EXPECT_EQ(std::get<int>(Option("ABTestId").get()), 0);  // no GM configuration yet
    StartServer();
    StartGm();
    // The option was registered before the client existed, so its getter has to look up the id at
    // each call.
    EXPECT_EQ(std::get<std::string>(Option("PlayerId").get()), std::to_string(KesGm::PlayerId()) + " (Gm)");
}

TEST_F(DebugOptionsTest, SettingLevelToFiveMakesTheNextLevelLoadChooseFiveThroughTheStatStore) {
    BootStats();
    Option("Level").set(5);
    Option("Currency").set(250);
    // What the level flow reads when it loads the next level.
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 5);
    EXPECT_EQ(std::get<int>(Option("Level").get()), 5);
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 250);
    // Stored like any other change: by the next save pass, not at once.
    EXPECT_EQ(ObscuredPrefs::GetInt(StatKeys::PlayerLevel), 1);
    // Running one second past the save interval makes sure a save pass falls within the run.
    engine.RunFor(PlayerStats::SaveIntervalSeconds + 1, 0.5);
    EXPECT_EQ(ObscuredPrefs::GetInt(StatKeys::PlayerLevel), 5);
    EXPECT_EQ(ObscuredPrefs::GetInt(StatKeys::CurrencyAmount), 250);
}

// BootStats is left out here. The set to 5 is dropped without an error, and both getters fall back
// to 0.
TEST_F(DebugOptionsTest, WithoutTheStatStoreLevelAndCurrencyReadZeroAndIgnoreChanges) {
    Option("Level").set(5);
    EXPECT_EQ(std::get<int>(Option("Level").get()), 0);
    EXPECT_EQ(std::get<int>(Option("Currency").get()), 0);
}

TEST_F(DebugOptionsTest, AFailedAbTestUpdateKeepsThePreferencesAndTheProgramRunning) {
    StartServer();
    StartGm();
    // Set after StartGm so that the startup's own requests do not meet the fault.
    SetFaults({{"httpStatus", 500}, {"remaining", 1}, {"endpoints", {"/updatePlayerAbTestAttributes"}}});
    Option("ABTestId").set(9);
    Option("ABTestGroup").set(3);
    // The setter changes the GM configuration at once, before anything is sent.
    EXPECT_EQ(KesGm::Config()->AbTestId(), 9);
    Option("Update AbTest").action();
    // An ASSERT, because the checks below mean nothing until the failed answer has arrived.
    ASSERT_TRUE(Pump([&] { return log.Contains(LogType::Error, "AB Test update FAILED!"); }));
    // Gives a quit that came late the time to show up before its absence is checked.
    PumpFor(2);
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_TRUE(Prefs::HasKey(KesGmConfig::IsFirstTimeKey));
    EXPECT_TRUE(Rows("ab_test_attributes").empty());
}

TEST_F(DebugOptionsTest, AnAcceptedAbTestUpdateClearsThePreferencesAndQuits) {
    StartServer();
    StartGm();
    Option("ABTestId").set(9);
    Option("ABTestGroup").set(3);
    Option("Update AbTest").action();
    ASSERT_TRUE(Pump([] { return Application::IsQuitRequested(); }));
    EXPECT_TRUE(engine.QuitRequested());
    EXPECT_FALSE(Prefs::HasKey(KesGmConfig::IsFirstTimeKey));
    const json rows = Rows("ab_test_attributes");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["ab_test_id"], 9);
    EXPECT_EQ(rows[0]["ab_test_group"], 3);

    // "Clear AbTest" after a restart sends 0 and 0.
    Application::Reset();
    Option("Clear AbTest").action();
    // The reset above dropped the first quit request; without it this wait would end at once,
    // before the second send was answered.
    ASSERT_TRUE(Pump([] { return Application::IsQuitRequested(); }));
    // The first send left a row with 9, so a 0 in the last row can only come from this one.
    EXPECT_EQ(Rows("ab_test_attributes").back()["ab_test_id"], 0);
}

TEST_F(DebugOptionsTest, ClearPreferencesLeavesNothingStoredNotEvenWhatTheQuitWrites) {
    StartServer();
    StartGm();
    BootStats();
    PlayerData::Instance().SetCurrencyAmount(40);  // dirty: the quit would store it
    Option("ClearPreferences").action();
    // Checked without pumping: this action waits for no server answer, so the quit is already
    // requested when it returns.
    EXPECT_TRUE(Application::IsQuitRequested());
    // The GM keys live in Prefs and the player's stats in ObscuredPrefs, so both stores are
    // checked.
    for (const char* key :
         {KesGmConfig::IsFirstTimeKey, KesGmConfig::LastActiveAtKey, KesGmConfig::DeviceIdKey})
        EXPECT_FALSE(Prefs::HasKey(key)) << key;
    for (const char* key : {StatKeys::CurrencyAmount, StatKeys::PlayerLevel})
        EXPECT_FALSE(ObscuredPrefs::HasKey(key)) << key;
}

TEST_F(DebugOptionsTest, TheTestEventsReachBothServices) {
    GameObject::Create("Analytics").AddComponent<KesAnalyticsController>();
    StartServer();
    StartGm();
    Option("SendStringAndIntParameter").action();
    Option("SendOnlyStringParameter").action();
    std::vector<std::string> ids;
    for (const auto& e : ServiceEvents::ReadService(GameAnalyticsSdk::ServiceName))
        if (e["call"] == "newDesignEvent") ids.push_back(e["eventId"]);
    // The event name and each key_value pair are joined by colons, so the number 33 becomes text
    // here. Neither action sends FirstOpen; it is already there when they run.
    EXPECT_EQ(ids, (std::vector<std::string>{"FirstOpen", "Test Event 1:TestKey1_TestValue1:TestKey2_33",
                                             "Test Event 2:TestKey1_TestValue1:TestKey2_TestValue2"}));
    const auto engineEvents = ServiceEvents::ReadService(EngineAnalytics::ServiceName);
    ASSERT_EQ(engineEvents.size(), 3u);
    // Index 1 is the first test event, after the one that precedes both. Here 33 stays a number,
    // without quotes.
    EXPECT_EQ(engineEvents[1]["parameters"].dump(), R"({"TestKey1":"TestValue1","TestKey2":33})");
}
