// Session time and impressions: merging, the 30 s report, pause and focus, refusals and retries,
// confirmation, legacy mode and a killed process, end to end against gm-server.
#include "toolkit/gm/kes_gm_session_reporting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>

#include "support/child_process.h"
#include "toolkit/gm/gm_report_fixture.h"
#include "toolkit/gm/impression_data.h"
#include "toolkit/gm/kept_aside.h"
#include "toolkit/gm/kes_gm_reporting.h"

namespace {

using json = nlohmann::json;

// Follows foreground time and ad impressions from SaveAdWatched into the stored raw container,
// then into a keyed entry that is sent, and last to the confirmation of that key. The first tests
// use KesGmSessionReporting alone with a temporary store; the later ones run the client against
// the server and disturb the path with faults, pause, focus loss and a killed process. Work counts
// as finished when the sent store reads "{}" and the list of keys to confirm is empty. The server
// starts before the client, and faults are set before the request they should meet.
KesGmSessionReporting& Sessions() { return KesGm::Reporting()->SessionReporting(); }

// Impression records of a stored or sent container text, by network "_" format.
std::map<std::string, json> ImpressionsOf(const std::string& text) {
    // Keyed by network and format, so the tests do not depend on the order of the list. A record
    // saved by ad format alone has network "NaN" and an empty format, which gives "NaN_".
    std::map<std::string, json> records;
    json container = json::parse(text);
    // A container without the list, such as "{}", gives an empty map and not an exception.
    for (const auto& r : container.value("impressionDataList", json::array()))
        records[r["n"].get<std::string>() + "_" + r["f"].get<std::string>()] = r;
    return records;
}

// Needs neither server nor client: each test gets its own folder, so no impressions are left over
// from another test.
class SessionImpressionsTest : public EngineTest {
protected:
    TempFolder data;
    void SetUp() override {
        Settings::Set("data.dir", data.Path());
        KesLog::SetDebugModeOn(true);
    }
    void TearDown() override {
        KesLog::SetDebugModeOn(false);
        // The store is closed while its folder still exists, since gtest runs TearDown before it
        // destroys the fixture's members. Settings are reset after that, so a later test does not
        // inherit this data.dir.
        Prefs::Close();
        Settings::Reset();
    }
};

}  // namespace

// ---- impressions, before any backend -----------------------------------------------------------

TEST_F(SessionImpressionsTest, ImpressionsOfOneNetworkAndFormatMergeAndTheAdFormatFormMergesUnderNaN) {
    KesGmSessionReporting sessions;
    sessions.SaveAdWatched(ImpressionData("netA", "banner", 1, 0.25f));
    sessions.SaveAdWatched(ImpressionData("netA", "banner", 2, 0.5f));
    sessions.SaveAdWatched(ImpressionData("netA", "video", 1, 1.0f));
    sessions.SaveAdWatched(AdFormat::RewardedVideo);
    sessions.SaveAdWatched(AdFormat::Banner);

    auto stored = ImpressionsOf(Prefs::GetString(KesGmSessionReporting::RawImpressionDataKey));
    ASSERT_EQ(stored.size(), 3u);
    // Counts and revenue are added up: 1 + 2 = 3 and 0.25 + 0.5 = 0.75. These fractions are exact
    // in binary, so comparing for equality works.
    EXPECT_EQ(stored["netA_banner"], json({{"n", "netA"}, {"f", "banner"}, {"c", 3}, {"r", 0.75}}));
    EXPECT_EQ(stored["netA_video"]["c"], 1);
    // The rewarded video and the banner share one record with count 2 and no revenue; only the
    // counters below keep the formats apart.
    EXPECT_EQ(stored["NaN_"], json({{"n", "NaN"}, {"f", ""}, {"c", 2}, {"r", 0}}));
    EXPECT_EQ(sessions.RewardedCount(), 1);
    EXPECT_EQ(sessions.BannerCount(), 1);
    EXPECT_EQ(sessions.InterstitialCount(), 0);
}

TEST_F(SessionImpressionsTest, AnAdFormatThatIsNoAdLogsAnErrorAndCountsNothing) {
    KesGmSessionReporting sessions;
    for (AdFormat format : {AdFormat::None, AdFormat::Native}) {
        // Cleared in each round, so that the second format cannot pass on the error logged for the
        // first.
        log.Clear();
        sessions.SaveAdWatched(format);
        EXPECT_TRUE(log.Contains(LogType::Error,
                                 "Enter a valid AdFormat! Current AdFormat: " + AdFormatName(format)));
    }
    EXPECT_EQ(sessions.RewardedCount() + sessions.InterstitialCount() + sessions.BannerCount(), 0);
    // A rejected format does not even create the key.
    EXPECT_FALSE(Prefs::HasKey(KesGmSessionReporting::RawImpressionDataKey));
}

TEST_F(SessionImpressionsTest, ImpressionsStoredByAnEarlierRunAreContinuedNotOverwritten) {
    // Stored before the reporter is constructed, as an earlier run would have left it. The new
    // banner then gives 4 + 1 = 5 and 2.0 + 0.5 = 2.5.
    Prefs::SetString(KesGmSessionReporting::RawImpressionDataKey,
                     R"({"impressionDataList":[{"n":"netA","f":"banner","c":4,"r":2.0}]})");
    KesGmSessionReporting sessions;
    sessions.SaveAdWatched(ImpressionData("netA", "banner", 1, 0.5f));
    sessions.SaveAdWatched(ImpressionData("netB", "video", 1, 0.5f));
    auto stored = ImpressionsOf(Prefs::GetString(KesGmSessionReporting::RawImpressionDataKey));
    EXPECT_EQ(stored["netA_banner"]["c"], 5);
    EXPECT_EQ(stored["netA_banner"]["r"], 2.5);
    EXPECT_EQ(stored["netB_video"]["c"], 1);
}

TEST_F(SessionImpressionsTest, UnreadableStoredImpressionsAreLoggedAndKeptAsideNotOverwritten) {
    // Valid JSON, but the count is text where a number is needed, so reading fails at that field
    // and not in the parser.
    const std::string unreadable = R"({"impressionDataList":[{"n":"netA","f":"banner","c":"four"}]})";
    Prefs::SetString(KesGmSessionReporting::RawImpressionDataKey, unreadable);
    KesGmSessionReporting sessions;
    sessions.SaveAdWatched(ImpressionData("netB", "video", 1, 0.5f));

    auto stored = ImpressionsOf(Prefs::GetString(KesGmSessionReporting::RawImpressionDataKey));
    // Counting starts again from an empty container, so only the new record is there.
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored["netB_video"]["c"], 1);
    EXPECT_TRUE(log.Contains(LogType::Error,
                             "[KesGmSessionReporting] : The stored \"gmRawImpressionData\" "
                             "cannot be read (key \"impressionDataList[0].c\""));
    // The name of the copy is found through the log, and the copy must equal the unreadable text
    // exactly.
    const std::string aside = KeptAsideKey(log, KesGmSessionReporting::RawImpressionDataKey);
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(Prefs::GetString(aside), unreadable);
}

// ---- against gm-server -------------------------------------------------------------------------

TEST_F(GmReportTest, EveryThirtySecondsTheForegroundTimeAndImpressionsGoAsOneEntryWhoseKeyIsConfirmed) {
    StartServer();
    StartGm();
    Sessions().SaveAdWatched(ImpressionData("netA", "banner", 1, 0.5f));
    Sessions().SaveAdWatched(ImpressionData("netA", "banner", 1, 0.5f));
    Sessions().SaveAdWatched(AdFormat::Interstitial);
    EXPECT_TRUE(Rows("session_data").empty()) << "nothing stored at start: no entry";

    PumpFor(30);
    // Waits for the confirmation as well as the row. The "?" default keeps a missing key from
    // passing for an emptied list.
    ASSERT_TRUE(Pump([&] {
        return Rows("session_data").size() == 1 &&
               Prefs::GetString(KesGmSessionReporting::UpdatedSessionDataKeysKey, "?").empty();
    }));
    json row = Rows("session_data")[0];
    EXPECT_EQ(row["duration"], 30);
    EXPECT_FALSE(row["confirmed_ms"].is_null());
    // rfind with position 0 tests for a prefix: for player 12 the key must begin with "12_".
    EXPECT_EQ(row["key"].get<std::string>().rfind(std::to_string(KesGm::PlayerId()) + "_", 0), 0u);
    auto impressions = ImpressionsOf(row["impression_data"]);
    EXPECT_EQ(impressions["netA_banner"]["c"], 2);
    EXPECT_EQ(impressions["NaN_"]["c"], 1);

    EXPECT_EQ(Prefs::GetString(KesGmSessionReporting::SentImpressionDataKey), "{}");
    EXPECT_EQ(Prefs::GetString(KesGmSessionReporting::UpdatedSessionDataKeysKey, "?"), "");
    EXPECT_EQ(Prefs::GetString(KesGmSessionReporting::RawImpressionDataKey), "{}");
    // The default of -1 tells a duration reset to 0 from one that was never stored.
    EXPECT_EQ(Prefs::GetInt(KesGmSessionReporting::SessionDurationKey, -1), 0);

    PumpFor(30);
    ASSERT_TRUE(Pump([&] { return Rows("session_data").size() == 2; }));
    // The next period starts once the send is accepted, so it may end a frame or two later.
    EXPECT_GE(Rows("session_data")[1]["duration"], 30);
    EXPECT_LE(Rows("session_data")[1]["duration"], 31);
    // Each entry needs a key of its own, because confirmation refers to entries by key.
    EXPECT_NE(Rows("session_data")[1]["key"], row["key"]);
}

class LeavingTheAppTest : public GmReportTest, public testing::WithParamInterface<bool> {
protected:
    // The parameter chooses the way out: true pauses the app, false takes its focus away. Return
    // must undo the same one.
    void Leave() { GetParam() ? engine.SetPaused(true) : engine.SetFocused(false); }
    void Return() { GetParam() ? engine.SetPaused(false) : engine.SetFocused(true); }
};

TEST_P(LeavingTheAppTest, ReportsTheForegroundTimeAtOnceAndTimeAwayIsNotCounted) {
    StartServer();
    StartGm();
    // Ten seconds is well short of the 30 s interval, so the row below can only come from leaving
    // the app.
    PumpFor(10);
    Leave();
    ASSERT_TRUE(Pump([&] { return Rows("session_data").size() == 1; }, 8));
    EXPECT_EQ(Rows("session_data")[0]["duration"], 10);

    PumpFor(100);  // three intervals pass while away
    EXPECT_EQ(Rows("session_data").size(), 1u);
    Return();
    PumpFor(5);
    Leave();
    ASSERT_TRUE(Pump([&] { return Rows("session_data").size() == 2; }, 8));
    // 5 and not 105: the 100 s away are left out, and the 10 s already reported are not sent
    // again.
    EXPECT_EQ(Rows("session_data")[1]["duration"], 5);
}

INSTANTIATE_TEST_SUITE_P(PauseOrFocusLoss, LeavingTheAppTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "Pause" : "FocusLoss";
                         });

TEST_F(GmReportTest, ARefusedEntryIsRetriedEveryTenSecondsAndArrivesOnce) {
    StartServer();
    StartGm();
    // Three kinds of refusal: an HTTP error, a 200 with a failing return code, and a body that is
    // not JSON. The last two show that the status alone does not decide.
    const json faults[] = {
        {{"httpStatus", 500}, {"remaining", 2}},
        {{"returnCode", -1}, {"remaining", 1}},  // a 200 that refuses is no acceptance
        {{"nonJson", true}, {"remaining", 1}},
    };
    size_t expected = 0;
    // Taken by value, because the endpoint is added to each copy.
    for (json fault : faults) {
        fault["endpoints"] = {"/updateSessionData"};
        SetFaults(fault);
        engine.SetPaused(false);
        PumpFor(3);
        // Pausing closes an entry of 3 s and sends it. The retries must then go on while the app
        // stays paused.
        engine.SetPaused(true);
        ++expected;
        // Refused attempts leave no row, so the total grows by exactly one per fault; an entry
        // stored twice would break the count of a later round.
        ASSERT_TRUE(Pump([&] { return Rows("session_data").size() == expected; }, 400)) << fault.dump();
        EXPECT_EQ(Rows("session_data")[expected - 1]["duration"], 3) << fault.dump();
    }
    EXPECT_TRUE(log.Contains(LogType::Error, "ReportSessionForNewMarketing FAILED!\nresponseCode: 500"));
    EXPECT_TRUE(Pump([] {
        return Prefs::GetString(KesGmSessionReporting::SentImpressionDataKey) == "{}" &&
               Prefs::GetString(KesGmSessionReporting::UpdatedSessionDataKeysKey).empty();
    }));
}

TEST_F(GmReportTest, ConfirmationIsRetriedUntilItSucceedsAndTheKeysStayStoredMeanwhile) {
    StartServer();
    StartGm();
    // Only the confirmation fails; the entry itself is accepted at once. After three refusals the
    // fourth attempt can succeed.
    SetFaults({{"httpStatus", 503}, {"remaining", 3}, {"endpoints", {"/updateSessionDataSuccess"}}});
    PumpFor(4);
    engine.SetPaused(true);
    ASSERT_TRUE(Pump([&] { return Rows("session_data").size() == 1; }, 16));
    const std::string key = Rows("session_data")[0]["key"];
    PumpFor(15);  // two failed confirmations
    // The key stays in Prefs until the server accepts the confirmation, so it is not lost between
    // attempts.
    EXPECT_EQ(Prefs::GetString(KesGmSessionReporting::UpdatedSessionDataKeysKey), key);
    EXPECT_TRUE(Rows("session_data")[0]["confirmed_ms"].is_null());
    EXPECT_TRUE(log.Contains(LogType::Error, "NotifyServer FAILED!\nresponseCode: 503"));

    ASSERT_TRUE(
        Pump([&] { return Prefs::GetString(KesGmSessionReporting::UpdatedSessionDataKeysKey, "?").empty(); },
             400));
    EXPECT_FALSE(Rows("session_data")[0]["confirmed_ms"].is_null());
}

TEST_F(GmReportTest, LegacyModeSendsDurationAndAdCountsOnceAndClearsThem) {
    // This server setting switches the client to the other report: a row in "sessions" with a
    // counter per ad format, and nothing in "session_data".
    StartServer({{"legacyMarketingEnabled", true}});
    StartGm();
    Sessions().SaveAdWatched(AdFormat::RewardedVideo);
    Sessions().SaveAdWatched(AdFormat::Banner);
    Sessions().SaveAdWatched(AdFormat::Banner);
    PumpFor(6);
    engine.SetPaused(true);
    ASSERT_TRUE(Pump([&] { return Rows("sessions").size() == 1; }, 16));
    json row = Rows("sessions")[0];
    EXPECT_EQ(row["duration"], 6);
    EXPECT_EQ(row["rewarded_watched"], 1);
    EXPECT_EQ(row["interstitial_watched"], 0);
    EXPECT_EQ(row["banner_watched"], 2);
    // The counters and the raw container are both emptied after the send, so the same ads are not
    // reported again.
    EXPECT_EQ(Sessions().BannerCount(), 0);
    EXPECT_EQ(Prefs::GetString(KesGmSessionReporting::RawImpressionDataKey), "{}");

    PumpFor(40);  // no interval in legacy mode
    EXPECT_EQ(Rows("sessions").size(), 1u);
    EXPECT_TRUE(Rows("session_data").empty());
}

TEST_F(GmReportTest, UnreadablePendingEntriesAreLoggedAndKeptAsideWhileTheStoredTimeIsStillSent) {
    StartServer();
    // The pending entry has text as its duration and cannot be read, while the 9 s stored
    // separately below are intact.
    const std::string unreadable = R"({"impressionDataList":[{"k":"1_1700000000","d":"nine"}]})";
    Prefs::SetString(KesGmSessionReporting::SentImpressionDataKey, unreadable);
    Prefs::SetInt(KesGmSessionReporting::SessionDurationKey, 9);
    StartGm();
    ASSERT_TRUE(Pump([&] {
        return Rows("session_data").size() == 1 &&
               Prefs::GetString(KesGmSessionReporting::UpdatedSessionDataKeysKey, "?").empty();
    }));
    // The 9 comes from the stored session duration, not from the unreadable entry, and is sent
    // without waiting for the 30 s interval.
    EXPECT_EQ(Rows("session_data")[0]["duration"], 9);
    EXPECT_TRUE(log.Contains(LogType::Error, "The stored \"gmSentImpressionData\" cannot be read"));
    const std::string aside = KeptAsideKey(log, KesGmSessionReporting::SentImpressionDataKey);
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(Prefs::GetString(aside), unreadable);
    EXPECT_EQ(Prefs::GetString(KesGmSessionReporting::SentImpressionDataKey), "{}");
}

TEST_F(GmReportTest, SessionTimeAndImpressionsOfAKilledRunAreSentAtTheNextStartEachEntryOnce) {
    StartServer();
    // No "remaining", so the refusals last until the faults are replaced below. The server belongs
    // to the parent and outlives the killed child.
    SetFaults({{"httpStatus", 500}, {"endpoints", {"/updateSessionData"}}});  // nothing accepted
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    // The first client runs only in the child. The parent starts its own after the kill, which
    // makes it a true next run on the same store.
    pid_t child = RunChild([&] {
        ::close(acks[0]);
        StartGm();
        Sessions().SaveAdWatched(ImpressionData("netA", "banner", 1, 0.5f));
        PumpFor(7);
        engine.SetPaused(true);  // an entry of 7 s, refused
        engine.SetPaused(false);
        Sessions().SaveAdWatched(ImpressionData("netA", "banner", 1, 0.5f));
        PumpFor(4);
        engine.SetPaused(true);  // 4 s, waiting in the store
        // Written only after both entries have been made, so the parent cannot kill the child too
        // early.
        char done = 1;
        if (::write(acks[1], &done, 1) != 1) return 1;
        while (true) PumpFor(1);
    });
    ::close(acks[1]);
    char done = 0;
    // Blocks until the child's byte arrives. As the parent has closed its own write end, a child
    // that dies early makes read return 0, and the test fails instead of hanging.
    ASSERT_EQ(::read(acks[0], &done, 1), 1);
    ::kill(child, SIGKILL);
    // The negative signal number shows that the child was killed and did not end by itself, so no
    // orderly shutdown could save anything.
    ASSERT_EQ(WaitExit(child), -SIGKILL);
    ::close(acks[0]);
    EXPECT_TRUE(Rows("session_data").empty());

    // The empty object lifts the refusals before the second client starts sending.
    SetFaults(json::object());
    StartGm();
    ASSERT_TRUE(Pump([] {
        return Prefs::GetString(KesGmSessionReporting::SentImpressionDataKey) == "{}" &&
               Prefs::GetString(KesGmSessionReporting::UpdatedSessionDataKeysKey).empty();
    }));
    json rows = Rows("session_data");
    int seconds = 0, impressions = 0;
    for (const auto& row : rows) {
        seconds += row["duration"].get<int>();
        for (const auto& [key, r] : ImpressionsOf(row["impression_data"])) impressions += r["c"].get<int>();
        EXPECT_FALSE(row["confirmed_ms"].is_null());
    }
    // 7 s from the refused entry and 4 s from the waiting one; a lost or repeated entry would
    // change the sum.
    EXPECT_EQ(seconds, 11);
    EXPECT_EQ(impressions, 2);
    // The two entries arrive separately, with one impression each, and are not merged into one.
    EXPECT_EQ(rows.size(), 2u);
}
