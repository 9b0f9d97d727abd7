// Progress tracking against gm-server: plays merged by step and status, kept while the client is
// offline or refused, retried every 10 s, paused time left out, restarts in persistent mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "gm_backend_fixture.h"
#include "kept_aside.h"
#include "support/child_process.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/gm/kes_gm_player_progress.h"
#include "toolkit/utils/serializable_dictionary_json.h"

namespace {

using json = nlohmann::json;
using Progress = KesGmPlayerProgress;

// Follows level plays from the client's tracker through its preference store to the rows gm-server
// keeps. A finished play is merged into the waiting dictionary by step name and status, sealed
// into a batch with a key, and removed from the device once answered. The tests break this path at
// different points, by being offline, by server faults, by a rebuilt client or by a process that
// ends, and then compare the server's rows and the stored keys. Tests about restarts run the
// client in child processes over one store and report failed checks as exit codes.
struct Row {
    std::string step;
    int64_t count, duration, status;
    bool operator==(const Row&) const = default;
};

// Lets googletest print rows readably when a comparison fails, for example "L003 x2 45s status 0".
// It has to stay in Row's namespace, or argument-dependent lookup will not find it.
std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.step << " x" << r.count << " " << r.duration << "s status " << r.status;
}

// An absent key gives an empty result, which tests must rule out before they look inside the
// dictionary.
std::optional<Progress::ProgressDictionary> Stored(const char* key) {
    if (!Prefs::HasKey(key)) return std::nullopt;
    return FromJson<Progress::ProgressDictionary>(Prefs::GetString(key));
}

// Finished plays not answered yet: waiting in the store, or sealed into the batch being sent.
bool PlaysStored() {
    // Both keys must be checked: a play leaves the first for the second when its batch is sealed,
    // so the first alone would look empty while the play is still unanswered.
    return Prefs::HasKey(Progress::PlayerProgressKey) || Prefs::HasKey(Progress::ProgressBatchKey);
}

}  // namespace

class PlayerProgressTrackingTest : public GmBackendTest {
protected:
    // Booted and initialized against the server, past the controller's first-frame window.
    Progress* BootOnline(GameSettings defaults = {}) {
        // Gives null when the client does not get initialized, which the child runs turn into exit
        // code 10.
        Boot(defaults);
        if (!PumpUntilInitialized()) return nullptr;
        engine.RunFrames(2, kFrame);
        return KesGm::PlayerProgress();
    }
    // Skips the once-per-install "GameStart" step.
    void MarkGameStarted() {
        // Has to run before the first play starts. Otherwise StartProgress also finishes
        // "GameStart", and the exact row lists in the tests would hold one row more.
        WithStore([] { Prefs::SetInt(Progress::ProgressGameStartKey, 1); });
    }
    std::vector<Row> ProgressRows() const {
        std::vector<Row> rows;
        for (const auto& r : Rows("progress"))
            rows.push_back({r["step_name"], r["step_count"], r["step_duration"], r["status"]});
        // The server's order is kept, and most comparisons depend on it: they check which play was
        // stored first as well as its numbers.
        return rows;
    }
};

TEST_F(PlayerProgressTrackingTest, TwoFailedPlaysWhileOfflineAreStoredAsOneRecordAndSentOnceOnline) {
    StartServer();
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    Boot();
    engine.RunFrames(4, kFrame);
    Progress& progress = *KesGm::PlayerProgress();

    progress.StartProgress(3);
    engine.RunFor(20, 0.25);
    progress.StopProgress(3, 0);
    progress.StartProgress(3);
    engine.RunFor(25, 0.25);
    progress.StopProgress(3, 0);
    engine.RunFrames(2, kFrame);

    auto stored = Stored(Progress::PlayerProgressKey);
    ASSERT_TRUE(stored);
    // A key is the step name followed by the status, so both failures of L003 fall on "L0030": the
    // count becomes 1 + 1 = 2 and the duration 20 + 25 = 45. "GameStart" finished with status 1
    // becomes "GameStart1".
    EXPECT_EQ(stored->Keys(), (std::vector<std::string>{"GameStart1", "L0030"}));
    EXPECT_EQ(stored->At("L0030").stepCount, 2);
    EXPECT_EQ(stored->At("L0030").stepDuration, 45);
    EXPECT_TRUE(log.Contains(LogType::Error, "KesGm is NOT Initialized yet!"));

    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(PumpUntilRows("progress", 2));
    Pump([] { return !PlaysStored(); }, 400);  // the answer is on its way
    engine.RunFor(12, 0.25);                   // past a retry interval: nothing more comes
    EXPECT_EQ(ProgressRows(), (std::vector<Row>{{"GameStart", 1, 0, 1}, {"L003", 2, 45, 0}}));
    EXPECT_FALSE(PlaysStored());
}

TEST_F(PlayerProgressTrackingTest, MissingUnreadableOrMinusOneAnswersAreRetriedEveryTenSecondsOthersDropped) {
    struct Case {
        const char* name;
        json fault;
        int attempts;  // 0: dropped after the first
    };
    // "remaining" is the number of answers the fault spoils, and attempts also counts the send
    // that succeeds: two spoiled answers make 3 attempts.
    const Case cases[] = {
        {"code -1 twice", {{"returnCode", -1}, {"remaining", 2}}, 3},
        {"HTTP 500 without an envelope", {{"httpStatus", 500}, {"remaining", 1}}, 2},
        {"an HTML page", {{"nonJson", true}, {"remaining", 1}}, 2},
        {"code 3", {{"returnCode", 3}, {"remaining", 1}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer();
        MarkGameStarted();
        json fault = c.fault;
        // Limited to the progress endpoint, so that requests made while the client initializes do
        // not use up the fault.
        fault["endpoints"] = {"/updatePlayerProgress"};
        ASSERT_TRUE(SetFaults(fault));
        // Each case gets a process of its own, so no tracker state carries over to the next. The
        // exit code names the check that failed: 15, for example, means that the row did not
        // arrive.
        EXPECT_EQ(
            RunInChild([&] {
                Progress* progress = BootOnline();
                if (!progress) return 10;
                progress->StartProgress(2);
                engine.RunFor(3, 0.25);
                progress->StopProgress(2, 1);
                const double stoppedAt = Time::RealtimeSinceStartup();
                engine.RunFrames(2, kFrame);
                if (c.attempts == 0) {
                    Pump([] { return !CoroutineController::IsCoroutineRunning(Progress::SendProgressKey); });
                    // Longer than the 10 s retry interval. The fault was used up by the first
                    // answer, so a retry in this time would succeed and leave a row for the next
                    // check to find.
                    engine.RunFor(12, 0.25);
                    if (!ProgressRows().empty()) return 11;
                    if (PlaysStored()) return 12;
                    return log.Contains(LogType::Error, "Server Error! ServerReturnCode: 3") ? 0 : 13;
                }
                if (!PlaysStored()) return 14;  // kept while refused
                if (!PumpUntilRows("progress", 1, 400)) return 15;
                const double waited = Time::RealtimeSinceStartup() - stoppedAt;
                // Each refusal costs one wait of 10 s, counted from the stop: 3 attempts must end
                // between 20 and 22 s, 2 attempts between 10 and 12 s.
                if (waited < 10.0 * (c.attempts - 1) || waited > 10.0 * (c.attempts - 1) + 2) return 16;
                // The server has stored it; its answer may still be on the way back.
                Pump([] { return !PlaysStored(); }, 400);
                engine.RunFor(12, 0.25);
                // Count and duration stay at one play of 3 s however long the retries took, so
                // waiting in the store adds no time and sending again adds no play.
                if (ProgressRows() != std::vector<Row>{{"L002", 1, 3, 1}}) return 17;
                if (!log.Contains(LogType::Error, "UpdatePlayerProgress REJECTED!")) return 18;
                return PlaysStored() ? 19 : 0;
            }),
            0);
    }
}

TEST_F(PlayerProgressTrackingTest, TimePausedOrWithoutFocusIsNotCounted) {
    // Both modes are run because persistent mode also stores the running step on a pause, and that
    // stored time must not be added again on return.
    for (bool persistent : {false, true}) {
        SCOPED_TRACE(persistent ? "persistent" : "not persistent");
        StartServer();
        MarkGameStarted();
        EXPECT_EQ(RunInChild([&] {
                      Progress* progress = BootOnline({.PersistentProgressEnabled = persistent});
                      if (!progress) return 10;
                      progress->StartProgress(2);
                      engine.RunFor(10, 0.25);
                      engine.SetPaused(true);
                      engine.RunFor(100, 0.25);
                      engine.SetPaused(false);
                      engine.RunFor(5, 0.25);
                      engine.SetFocused(false);
                      engine.RunFor(50, 0.25);
                      engine.SetFocused(true);
                      engine.RunFor(3, 0.25);
                      progress->StopProgress(2, 1);
                      if (!PumpUntilRows("progress", 1)) return 11;
                      // 10 + 5 + 3 = 18 s; the 100 s paused and the 50 s without focus are left
                      // out.
                      return ProgressRows() == std::vector<Row>{{"L002", 1, 18, 1}} ? 0 : 12;
                  }),
                  0);
    }
}

TEST_F(PlayerProgressTrackingTest, ARunningStepSurvivesARestartOnlyInPersistentMode) {
    for (bool persistent : {true, false}) {
        SCOPED_TRACE(persistent ? "persistent" : "not persistent");
        StartServer();
        MarkGameStarted();
        // First run: 20 s into level 1 the app goes to the background, and the process dies there.
        pid_t first = RunChild([&] {
            Progress* progress = BootOnline({.PersistentProgressEnabled = persistent});
            if (!progress) return 10;
            progress->StartProgress();
            engine.RunFor(20, 0.25);
            // The pause is what puts the running step into the store in persistent mode. This run
            // never stops the level, so nothing is finished or sent.
            engine.SetPaused(true);
            return 0;
        });
        ASSERT_EQ(WaitExit(first), 0);
        // Second run: the level goes on for 5 s and ends.
        EXPECT_EQ(RunInChild([&] {
                      Progress* progress = BootOnline({.PersistentProgressEnabled = persistent});
                      if (!progress) return 10;
                      progress->StartProgress();
                      engine.RunFor(5, 0.25);
                      progress->StopProgress(1);
                      if (!PumpUntilRows("progress", 1)) return 11;
                      engine.RunFor(2, kFrame);
                      // In persistent mode the new start goes on from the stored time, 20 + 5 = 25
                      // s. Otherwise the first 20 s are gone and only the 5 s of this run count.
                      const std::vector<Row> expected = {{"L001", 1, persistent ? 25 : 5, 1}};
                      return ProgressRows() == expected ? 0 : 12;
                  }),
                  0);
    }
}

TEST_F(PlayerProgressTrackingTest, AStepFinishedAfterItWasStoredDoesNotComeBackAfterARestart) {
    StartServer();
    MarkGameStarted();
    // With no "remaining" the fault stands until the empty object below clears it, so the server
    // stores nothing from the first run.
    ASSERT_TRUE(SetFaults({{"returnCode", -1}, {"endpoints", {"/updatePlayerProgress"}}}));
    // Level 1 is stored while in the background, then finished; its send is refused and the
    // process dies before the retry.
    pid_t first = RunChild([&] {
        Progress* progress = BootOnline({.PersistentProgressEnabled = true});
        if (!progress) return 10;
        progress->StartProgress(1);
        engine.RunFor(10, 0.25);
        engine.SetPaused(true);
        // The quick pause and return leave a stored copy of the unfinished step while the level is
        // still running. The stop that follows has to remove that copy as well.
        engine.SetPaused(false);
        progress->StopProgress(1, 0);
        engine.RunFrames(2, kFrame);
        // Ending once the send routine is over means that the refusal has been handled and the
        // play is back to waiting for its retry.
        return Pump([] { return !CoroutineController::IsCoroutineRunning(Progress::SendProgressKey); }) ? 0
                                                                                                        : 11;
    });
    ASSERT_EQ(WaitExit(first), 0);
    ASSERT_TRUE(SetFaults(json::object()));
    // The stored play is sent, and a new play of level 1 starts from nothing.
    EXPECT_EQ(RunInChild([&] {
                  Progress* progress = BootOnline({.PersistentProgressEnabled = true});
                  if (!progress) return 10;
                  progress->StartProgress(1);
                  engine.RunFor(5, 0.25);
                  progress->StopProgress(1, 0);
                  Pump([&] {
                      int64_t plays = 0;
                      // Plays are summed over the rows because the old and the new play share step
                      // and status: they may arrive merged in one row or as two.
                      for (const Row& r : ProgressRows()) plays += r.count;
                      return plays >= 2;
                  });
                  engine.RunFor(2, kFrame);
                  int64_t plays = 0, seconds = 0;
                  for (const Row& r : ProgressRows()) plays += r.count, seconds += r.duration;
                  // 10 s from the first run and 5 s from the second make 15. Had the unfinished
                  // copy come back, the second play would have begun at 10 s and the sum would be
                  // 25.
                  return plays == 2 && seconds == 15 ? 0 : 12;
              }),
              0);
}

TEST_F(PlayerProgressTrackingTest, PlaysFinishedDuringASendWaitAreStoredAndFollowInTheNextBatch) {
    StartServer();
    MarkGameStarted();
    Progress& progress = *BootOnline();
    ASSERT_TRUE(SetFaults({{"delayMs", 1500}, {"remaining", 1}, {"endpoints", {"/updatePlayerProgress"}}}));
    progress.StartProgress();
    engine.RunFor(2, 0.25);
    progress.StopProgress(1);  // the send starts and hangs
    engine.RunFrames(2, kFrame);
    progress.StartProgress();
    engine.RunFor(4, 0.25);
    progress.StopProgress(0);  // level 2 fails while the send runs
    ASSERT_TRUE(CoroutineController::IsCoroutineRunning(Progress::SendProgressKey));

    // Level 1 is in the batch on its way, level 2 waits beside it.
    auto stored = Stored(Progress::PlayerProgressKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Keys(), (std::vector<std::string>{"L0020"}));
    auto batch = FromJson<ProgressBatch>(Prefs::GetString(Progress::ProgressBatchKey));
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->ProgressList.size(), 1u);
    EXPECT_EQ(batch->ProgressList[0].Key(), "L0011");

    ASSERT_TRUE(PumpUntilRows("progress", 2));
    EXPECT_EQ(ProgressRows(), (std::vector<Row>{{"L001", 1, 2, 1}, {"L002", 1, 4, 0}}));
    EXPECT_TRUE(log.Contains(LogType::Debug, "Adding Waiting Progress: L0020 to Finalized Dictionary"));
    EXPECT_TRUE(Pump([] { return !PlaysStored(); }, 400));
}

TEST_F(PlayerProgressTrackingTest, AnUnreadableStoredBatchIsLoggedAndKeptAsideAndNewPlaysStillGo) {
    StartServer();
    MarkGameStarted();
    // Well-formed JSON that still does not fit the record: stepCount is text, and the duration and
    // status are absent.
    const std::string unreadable = R"({"m_keys":["L0031"],"m_values":[{"stepName":"L003","stepCount":"2"}]})";
    WithStore([&] { Prefs::SetString(Progress::PlayerProgressKey, unreadable); });
    Progress& progress = *BootOnline();
    progress.StartProgress(1);
    engine.RunFor(2, 0.25);
    progress.StopProgress(1, 1);
    ASSERT_TRUE(PumpUntilRows("progress", 1));

    EXPECT_EQ(ProgressRows(), (std::vector<Row>{{"L001", 1, 2, 1}}));
    EXPECT_TRUE(log.Contains(LogType::Error, "The stored \"gmPlayerProgress\" cannot be read"));
    // The log leads to the key under which the old text was put aside. The text must be there
    // unchanged, while the usual key is free again for new plays.
    const std::string aside = KeptAsideKey(log, Progress::PlayerProgressKey);
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(Prefs::GetString(aside), unreadable);
}

TEST_F(PlayerProgressTrackingTest, ARebuiltClientStopsTheOldTrackersSendMidFlightAndKeepsThePlay) {
    StartServer();
    MarkGameStarted();
    Progress* progress = BootOnline();
    ASSERT_TRUE(progress);
    ASSERT_TRUE(SetFaults({{"delayMs", 1000}, {"remaining", 1}, {"endpoints", {"/updatePlayerProgress"}}}));
    progress->StartProgress(1);
    engine.RunFor(2, 0.25);
    progress->StopProgress(1, 1);
    engine.RunFrames(2, kFrame);
    ASSERT_TRUE(CoroutineController::IsCoroutineRunning(Progress::SendProgressKey));  // mid-send

    // From here on progress points to a tracker that is gone, so the rest of the test looks only
    // at the store and the server.
    KesGm rebuilt(KesGm::GameSettings());  // the old tracker goes with its send
    // The old answer comes to nobody; the new tracker finds the play in the store and sends it.
    ASSERT_TRUE(Pump([] { return Http::InFlight() == 0 && !PlaysStored(); }));
    engine.RunFor(2, kFrame);
    ASSERT_FALSE(ProgressRows().empty());
    EXPECT_EQ(ProgressRows().back(), (Row{"L001", 1, 2, 1}));
}

TEST_F(PlayerProgressTrackingTest, AHundredWaitingLevelsGoInBatchesOfTheStatedSizeEachPlayOnce) {
    StartServer();
    MarkGameStarted();
    Progress::ProgressDictionary waiting;
    for (int level = 1; level <= 100; ++level) {
        PlayerProgress play(fmt::format("L{:03d}", level));
        play.Finalize(level % 3 == 0 ? 0 : 1);
        // Every level gets a duration of its own, 61 to 160 s, so that rows which were swapped,
        // merged or dropped show up in the comparison.
        play.stepDuration = 60 + level;
        waiting.Add(play.Key(), play);
    }
    // Written before the client boots, so the tracker meets the hundred plays as left over from an
    // earlier run.
    WithStore([&] { Prefs::SetString(Progress::PlayerProgressKey, ToJson(waiting)); });
    Settings::Set(Progress::BatchBytesSetting, 4096);
    // The first batch is refused for a retry: it goes again, whole, ten seconds later.
    ASSERT_TRUE(SetFaults({{"returnCode", -1}, {"remaining", 1}, {"endpoints", {"/updatePlayerProgress"}}}));
    ASSERT_TRUE(BootOnline());
    ASSERT_TRUE(Pump([&] { return !PlaysStored(); }, 4000));
    engine.RunFor(12, 0.25);  // past a retry interval: nothing more comes

    std::vector<Row> rows = ProgressRows();
    std::vector<Row> expected;
    for (const auto& [key, play] : waiting)
        expected.push_back({play.stepName, play.stepCount, play.stepDuration, play.status});
    EXPECT_EQ(rows, expected);  // each play once, in order
    int requests = 0;
    // Requests are counted by their log text, so a change to that message has to be made here too,
    // or the count drops to 0.
    for (const auto& entry : log.Entries())
        requests += entry.text.find("Sending UpdatePlayerProgress") != std::string::npos;
    // 100 records of 130 bytes are about 13000 bytes, and 13000 / 4096 is about 3.2, which takes
    // four batches; the refused one is sent twice.
    EXPECT_GE(requests, 4) << "100 records of about 130 bytes each, in batches of 4 KiB, and one retry";
}

TEST_F(PlayerProgressTrackingTest, StepNamesGameStartAndTheProgressLevelFollowThePlays) {
    StartServer();
    Progress& progress = *BootOnline();

    progress.StartProgress(0);
    EXPECT_TRUE(log.Contains(LogType::Error, "Level can NOT be lower than 1!"));
    progress.StartProgress();  // level 1 from the store; finishes "GameStart"
    EXPECT_EQ(Prefs::GetInt(Progress::ProgressGameStartKey), 1);
    engine.RunFor(2, 0.25);
    progress.StartProgress();  // already running: the first timer stays
    EXPECT_TRUE(log.Contains(LogType::Error, "Same progress with key: L001is ALREADY being tracked!"));
    engine.RunFor(2, 0.25);
    progress.StopProgress(1);
    // The default start took level 1, and its success moves the stored level on to 2.
    EXPECT_EQ(Prefs::GetInt(Progress::ProgressLevelKey), 2);

    progress.StartProgress(1000);
    engine.RunFor(1, 0.25);
    progress.StopProgress(1000, 0);
    // A failed play leaves the stored level alone, so the default start would still choose level 2
    // and not 1000 or 1001.
    EXPECT_EQ(Prefs::GetInt(Progress::ProgressLevelKey), 2);

    log.Clear();
    // Level 7 was never started. The stop must log both errors and must not advance the stored
    // level, although its status is that of a success.
    progress.StopProgress(7, 1);
    EXPECT_TRUE(log.Contains(LogType::Error,
                             "[GetNonFinalizedProgress]: Player progress with key L007 does NOT exist!"));
    EXPECT_TRUE(
        log.Contains(LogType::Error, "[StopProgress]: Player progress with key L007 does NOT exist!"));
    EXPECT_EQ(Prefs::GetInt(Progress::ProgressLevelKey), 2);

    ASSERT_TRUE(PumpUntilRows("progress", 3));
    engine.RunFor(2, 0.25);
    std::vector<Row> rows = ProgressRows();
    // Sorting puts "GameStart" first, which the next line relies on when it clears the duration of
    // rows[0].
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.step < b.step; });
    rows[0].duration = 0;  // "GameStart" ran while the client booted
    // L001 has 4 s, 2 before and 2 after the repeated start; a restarted timer would give 2. Level
    // 1000 shows that the three digits are a minimum width and cut nothing off.
    EXPECT_EQ(rows, (std::vector<Row>{{"GameStart", 1, 0, 1}, {"L001", 1, 4, 1}, {"L1000", 1, 1, 0}}));
}

TEST_F(PlayerProgressTrackingTest, ProgressTurnedOffByTheBackendDropsEverythingTrackedAndStored) {
    StartServer({{"trackProgress", false}});
    // Offline, the client cannot learn yet that tracking is turned off, so it goes on tracking and
    // storing. That gives it something to drop once it connects.
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    Boot({.PersistentProgressEnabled = true});
    engine.RunFrames(4, kFrame);
    Progress& progress = *KesGm::PlayerProgress();
    progress.StartProgress(2);
    engine.RunFor(3, 0.25);
    progress.StopProgress(2, 1);
    progress.StartProgress(3);
    engine.SetPaused(true);  // the running level is stored too
    engine.RunFrames(2, kFrame);
    // Both keys must exist at this point, or their absence after the connection would prove
    // nothing.
    ASSERT_TRUE(Prefs::HasKey(Progress::PlayerProgressKey));
    ASSERT_TRUE(Prefs::HasKey(Progress::NonFinalizedPlayerProgressKey));

    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(PumpUntilInitialized());
    engine.RunFor(2, kFrame);
    EXPECT_TRUE(log.Contains(LogType::Error, "Player Progress is disabled in GM. Please enable it."));
    EXPECT_FALSE(PlaysStored());
    EXPECT_FALSE(Prefs::HasKey(Progress::NonFinalizedPlayerProgressKey));
    EXPECT_EQ(progress.NonFinalized().Count(), 0u);
    EXPECT_TRUE(ProgressRows().empty());
}

TEST_F(PlayerProgressTrackingTest, ABatchWhoseAnswerWasLostIsSentAgainAsItWasAndStoredOnce) {
    StartServer();
    MarkGameStarted();
    // First run: the server stores level 1's batch, and the process dies before it reads the
    // answer; level 2 finished meanwhile waits outside the batch.
    pid_t first = RunChild([&] {
        Progress* progress = BootOnline();
        if (!progress) return 10;
        progress->StartProgress(1);
        engine.RunFor(3, 0.25);
        progress->StopProgress(1, 1);
        // The frame that seals the batch sends it; its answer could come in the next one only.
        if (!Pump([&] { return progress->Batch().has_value(); }, 10)) return 11;
        progress->StartProgress(2);
        progress->StopProgress(2, 0);
        // The transfer runs on, but no frame resumes the send to take its answer.
        for (int wait = 0; wait < 500 && ProgressRows().empty(); ++wait) {
            Http::WaitForActivity(10);
            Http::Poll();
        }
        // This is the state the second run needs: the server has the plays, while the device still
        // holds the batch and must take it for undelivered.
        return ProgressRows().size() == 1 && progress->Batch() ? 0 : 12;
    });
    ASSERT_EQ(WaitExit(first), 0);
    std::optional<ProgressBatch> sealed;
    // The sealed batch is read between the two runs, so its key can be compared with what the
    // server stored before and after the restart.
    WithStore([&] { sealed = FromJson<ProgressBatch>(Prefs::GetString(Progress::ProgressBatchKey)); });
    ASSERT_TRUE(sealed);
    ASSERT_EQ(Rows("progress_batches").size(), 1u);
    EXPECT_EQ(Rows("progress_batches")[0]["key"], sealed->key);

    // Second run: the same batch goes again under its key and is not stored twice; level 2
    // follows in a batch of its own.
    EXPECT_EQ(RunInChild([&] {
                  if (!BootOnline()) return 10;
                  const bool drained = Pump([] {
                      return !Prefs::HasKey(Progress::ProgressBatchKey) &&
                             !Prefs::HasKey(Progress::PlayerProgressKey) &&
                             !CoroutineController::IsCoroutineRunning(Progress::SendProgressKey);
                  });
                  if (!drained) return 11;
                  // Level 1 appears once although its batch arrived twice. Level 2 has 0 s because
                  // it was started and stopped with no frame between.
                  if (ProgressRows() != std::vector<Row>{{"L001", 1, 3, 1}, {"L002", 1, 0, 0}}) return 12;
                  const json batches = Rows("progress_batches");
                  // There must be two batches, not three: the repeat is counted in "resent" of the
                  // first one and makes no entry of its own.
                  if (batches.size() != 2 || batches[0]["key"] != sealed->key || batches[0]["resent"] != 1)
                      return 13;
                  return batches[1]["key"] != sealed->key ? 0 : 14;
              }),
              0);
}
