// The persistent store: seeding and loading at boot, the save pass on the real clock, pause and
// quit saves, tampered and damaged stored values, and a process killed between save passes.
#include "data/stats/player_stats.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "data/stats/bool_stat.h"
#include "data/stats/date_stat.h"
#include "data/stats/list_stat.h"
#include "data/stats/string_stat.h"
#include "platform/core/settings.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "support/child_process.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

// A stat of a type the store cannot keep.
class DoubleStat : public BaseStat {
public:
    // The reported type is what makes the store refuse this stat; its name, Double, ends up in the
    // error text that a later test compares.
    const StatType& GetStatType() const override { return StatType::Of<double>(); }

protected:
    // The caller must pass the address of a double, since the type reported above decides how the
    // untyped pointer is written.
    void ReadPlain(void* out) const override { *static_cast<double*>(out) = 0; }
    bool Assign(const void*) override { return false; }
};

// The destructor body runs before the members are destroyed, so the store is closed while the
// folder object still exists. The dictionary is empty at the start of a test; the body fills it
// and then hands it to Initialize.
class PlayerStatsTest : public EngineTest {
protected:
    TempFolder folder;
    StatDictionary stats;

    // The folder, device id and salt are set here so that they are in place before a test body
    // first touches either store. Debug mode is switched on too, but the stats log keeps its own
    // level, which the log line test raises itself.
    PlayerStatsTest() {
        Settings::Set("data.dir", folder.Path());
        Settings::Set("app.deviceId", "device-1234");
        Settings::Set(ObscuredPrefs::SaltSetting, "test-salt");
        KesLog::SetDebugModeOn(true);
    }
    ~PlayerStatsTest() override {
        Prefs::Close();
        Settings::Reset();
    }

    // Created from two bounds alone, an int stat starts at its lower bound: coins at 0 and level
    // at 1. The tests count on exactly these five stats, for instance when they count the writes
    // of a first start.
    void AddGameStats(StatDictionary& into) {
        into.Emplace<IntStat>("coins", 0, INT32_MAX);
        into.Emplace<IntStat>("level", 1, INT32_MAX);
        into.Emplace<BoolStat>("vibration", true);
        into.Emplace<StringStat>("weapons", "1:-1");
        into.Emplace<ListStat<int32_t>>("unlocked", "[1]");
    }
};

// Defaults are written during Initialize itself, not by the first save pass, so a stat has a
// stored value even if the process ends before the first frame.
TEST_F(PlayerStatsTest, AFirstStartWritesEveryDefaultAtOnceAndThenFindsNothingDirty) {
    AddGameStats(stats);
    (void)ObscuredPrefs::HasKey("coins");  // the store's first use records the sealing device
    // The count is taken after the HasKey call, so the device record is left out and the
    // difference is one write for each of the five stats.
    const int64_t before = Prefs::ChangeCount();
    PlayerStats::Initialize(stats);
    EXPECT_EQ(Prefs::ChangeCount() - before, 5);
    EXPECT_EQ(ObscuredPrefs::GetInt("coins", -1), 0);
    EXPECT_EQ(ObscuredPrefs::GetInt("level", -1), 1);
    EXPECT_TRUE(ObscuredPrefs::GetBool("vibration", false));
    EXPECT_EQ(ObscuredPrefs::GetString("weapons"), "1:-1");
    EXPECT_EQ(ObscuredPrefs::GetString("unlocked"), "{\"_list\":[1]}");

    // With a pass in the first frame and then every 15 seconds, 31 seconds take in the passes near
    // 0, 15 and 30. The change count stays at 5 because Initialize left no stat dirty.
    engine.RunFor(31, kFrame);  // the first pass and two more
    EXPECT_EQ(Prefs::ChangeCount() - before, 5);
}

TEST_F(PlayerStatsTest, AChangeIsWrittenOnlyOnTheNextSavePassOfRealTime) {
    AddGameStats(stats);
    PlayerStats::Initialize(stats);
    // Taking the first pass now fixes the start of the 15 second wait that the rest of the test
    // measures.
    engine.Step(kFrame);    // the first pass runs in the frame after the start
    Time::SetTimeScale(0);  // the pass waits in real time, so a paused game still saves

    PlayerStats::Set("coins", 40);
    EXPECT_TRUE(stats.At("coins").IsDirty());
    // This stops one frame short of the next pass, so the store must still hold the default 0. The
    // single step after it completes the 15 seconds and writes 40.
    engine.RunFor(15 - kFrame, kFrame);
    EXPECT_EQ(ObscuredPrefs::GetInt("coins"), 0);
    engine.Step(kFrame);
    EXPECT_EQ(ObscuredPrefs::GetInt("coins"), 40);
    EXPECT_FALSE(stats.At("coins").IsDirty());
    Time::SetTimeScale(1);
}

// The change counter of the underlying store is the measure here, so even rewriting an equal value
// would be noticed.
TEST_F(PlayerStatsTest, APassWithNothingDirtyTouchesNoStorage) {
    AddGameStats(stats);
    PlayerStats::Initialize(stats);
    PlayerStats::Set("coins", 3);
    PlayerStats::SaveDirtyStats();
    const int64_t after = Prefs::ChangeCount();
    // Setting 3 over 3 does not mark the stat dirty, so neither the direct pass below nor the
    // timed ones have anything to write.
    PlayerStats::Set("coins", 3);  // unchanged
    PlayerStats::SaveDirtyStats();
    // Sixteen seconds cover the first timed pass and the one 15 seconds after it.
    engine.RunFor(16, kFrame);
    EXPECT_EQ(Prefs::ChangeCount(), after);

    PlayerStats::Set("level", 2);
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(Prefs::ChangeCount(), after + 1);  // only the dirty stat
}

// Every stored row as another connection sees it: what is committed. (The obscured store keeps
// its keys hashed, so the rows are compared whole.)
std::vector<std::string> CommittedRows(const std::string& database) {
    // A separate connection is essential: the store's own connection would also see its
    // uncommitted writes, and the test could not tell a pending pass from a committed one.
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::string> rows;
    // If the query cannot be prepared the result is simply empty, which is why the caller asserts
    // that its first read found rows. Values are read as blobs with their byte count, so a zero
    // byte inside one does not cut it short.
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs ORDER BY key", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) + std::string("=") +
                              std::string(static_cast<const char*>(sqlite3_column_blob(stmt, 1)),
                                          static_cast<size_t>(sqlite3_column_bytes(stmt, 1))));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Saving is raised between the writes of a pass and its commit, and Saved at the end of a pass. A
// listener of Saving can therefore read the stats that are about to be kept, while other
// connections still see the old rows.
TEST_F(PlayerStatsTest, EveryPassIsAnnouncedAndOneThatWritesIsAnnouncedInsideItsCommit) {
    AddGameStats(stats);
    PlayerStats::Initialize(stats);
    const std::string database = Prefs::DatabasePath(folder.Path());
    const std::vector<std::string> before = CommittedRows(database);
    // An empty snapshot would make the comparison inside the listener meaningless, so the test
    // stops here if Initialize left no rows.
    ASSERT_FALSE(before.empty());
    std::vector<std::string> seen;
    auto saving = PlayerStats::Saving.Subscribe([&] {
        // The pass's writes are done and not yet committed: the stats read now are what it keeps.
        EXPECT_EQ(PlayerStats::Get<int32_t>("coins"), 12);
        // Equal rows at this point prove that the transaction is still open, although coins
        // already reads 12 in memory.
        EXPECT_EQ(CommittedRows(database), before);
        seen.push_back("saving");
    });
    auto saved = PlayerStats::Saved.Subscribe([&] { seen.push_back("saved"); });

    // Initialize left nothing dirty, so this pass raises Saved without Saving. Listeners of Saved
    // must not take it as a sign that something was written.
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(seen, (std::vector<std::string>{"saved"})) << "a pass with nothing to write";
    PlayerStats::Set("coins", 12);
    seen.clear();
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(seen, (std::vector<std::string>{"saving", "saved"}));
    EXPECT_NE(CommittedRows(database), before);
    // The events belong to PlayerStats and not to this test, and both lambdas hold references to
    // its locals. Left subscribed, they would be called with dangling references by the next pass
    // of a later test.
    PlayerStats::Saving.Unsubscribe(saving);
    PlayerStats::Saved.Unsubscribe(saved);
}

TEST_F(PlayerStatsTest, PauseAndQuitWriteTheDirtyStatsAndResumeDoesNothing) {
    AddGameStats(stats);
    PlayerStats::Initialize(stats);
    // The first timed pass is used up here, so the writes checked below can come only from the
    // pause and the quit.
    engine.Step(kFrame);
    auto& unlocked = PlayerStats::Get<ObservableList<int32_t>>("unlocked");

    unlocked.Add(4);
    // No frame is stepped between the change and the check: the write has to happen inside the
    // pause call. The default item 1 and the added 4 give the stored list.
    engine.SetPaused(true);
    EXPECT_EQ(ObscuredPrefs::GetString("unlocked"), "{\"_list\":[1,4]}");

    PlayerStats::Set("coins", 9);
    engine.SetPaused(false);
    // Coins became 9 while the game was paused, and resuming leaves the stored 0 alone. The change
    // stays dirty until the quit writes it.
    EXPECT_EQ(ObscuredPrefs::GetInt("coins"), 0);
    engine.Quit();
    EXPECT_EQ(ObscuredPrefs::GetInt("coins"), 9);
}

// On load the value comes from the store while the bounds come from the default stat. The stored
// values are picked to be awkward: out of bounds, infinite, NaN, empty, very long, or under a key
// that is not ASCII.
TEST_F(PlayerStatsTest, StoredValuesReplaceTheDefaultsWithTheDefaultsBounds) {
    const std::string nonAscii = "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5";
    const std::string longText(100000, 'q');
    const int64_t ticks = DateTime(2030, 5, 6, 7, 8, 9).Ticks();
    ObscuredPrefs::SetInt("coins", 50);
    ObscuredPrefs::SetLong("ticks", -3);
    ObscuredPrefs::SetFloat("volume", std::numeric_limits<float>::infinity());
    ObscuredPrefs::SetFloat("nan", NAN);
    ObscuredPrefs::SetBool("vibration", false);
    ObscuredPrefs::SetString("empty", "");
    ObscuredPrefs::SetString(nonAscii, longText);
    ObscuredPrefs::SetLong("date", ticks);
    ObscuredPrefs::SetString("unlocked", "{\"_list\":[7,8]}");
    // Closing makes Initialize open the database again, so the values have to come back from disk.
    Prefs::Close();  // as a later run would find them

    // The bounds 100 to 200 leave out the stored 50, just as 0 to 10 leaves out the stored -3, so
    // clamping during the load would show in the checks below.
    stats.Emplace<IntStat>("coins", 100, 200);
    stats.Emplace<LongStat>("ticks", 0, 10, 5);
    stats.Emplace<FloatStat>("volume", 0.0f, 1.0f);
    stats.Emplace<FloatStat>("nan", 0.0f, 1.0f);
    stats.Emplace<BoolStat>("vibration", true);
    stats.Emplace<StringStat>("empty", "default");
    stats.Emplace<StringStat>(nonAscii, "default");
    stats.Add("date", std::make_unique<DateStat>(5));
    stats.Emplace<ListStat<int32_t>>("unlocked", "[1]");
    // The address is kept just to be compared. It must not be read through after Initialize,
    // because the default object is replaced there.
    BaseStat* defaultCoins = &stats.At("coins");
    PlayerStats::Initialize(stats);

    EXPECT_NE(&stats.At("coins"), defaultCoins);  // a new object in the same place
    EXPECT_EQ(stats.KeyAt(0), "coins");
    EXPECT_EQ(PlayerStats::Get<int32_t>("coins"), 50);  // not clamped on load
    EXPECT_EQ(PlayerStats::GetMin<int32_t>("coins"), 100);
    EXPECT_EQ(PlayerStats::GetMax<int32_t>("coins"), 200);
    EXPECT_EQ(PlayerStats::Get<int64_t>("ticks"), -3);
    EXPECT_EQ(PlayerStats::GetMax<int64_t>("ticks"), 10);
    EXPECT_EQ(PlayerStats::Get<float>("volume"), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(PlayerStats::Get<float>("nan")));
    EXPECT_FALSE(PlayerStats::Get<bool>("vibration"));
    EXPECT_EQ(PlayerStats::Get<std::string>("empty"), "");
    EXPECT_EQ(PlayerStats::Get<std::string>(nonAscii), longText);
    EXPECT_EQ(PlayerStats::Get<DateTime>("date").Ticks(), ticks);
    // The stat placed by the load must still be a DateStat; the cast to a reference throws if it
    // is another class.
    auto& date = dynamic_cast<DateStat&>(stats.At("date"));
    EXPECT_EQ(date.Min(), DateTime::MinTicks);
    EXPECT_EQ(date.Max(), DateTime::MaxTicks);
    EXPECT_EQ(PlayerStats::Get<ObservableList<int32_t>>("unlocked").Items(), (std::vector<int32_t>{7, 8}));

    // Setting 10 clamps to the lower bound 100. That differs from the loaded 50, so it counts as a
    // change and coins becomes dirty.
    PlayerStats::Set("coins", 10);  // the next effective set clamps
    EXPECT_EQ(PlayerStats::Get<int32_t>("coins"), 100);
    // Loading leaves a stat clean, otherwise the first pass would write everything back. Coins is
    // exempt because it was set just above.
    for (const auto& [key, stat] : stats) EXPECT_TRUE(key == "coins" || !stat->IsDirty()) << key;
}

// The level is asserted first because the point is that this message passes at Info. At debug
// level it would be lost in normal running.
TEST_F(PlayerStatsTest, AStoredDateThatCannotBeFormattedIsLoadedWithAWarningAtTheStoresLevel) {
    ASSERT_EQ(PlayerStats::Log().DebugLevel(), DebugLevels::Info);  // debug lines do not pass
    ObscuredPrefs::SetLong("lastPlayed", DateTime::MaxTicks + 1);   // a damaged store
    stats.Add("lastPlayed", std::make_unique<DateStat>(5));
    PlayerStats::Initialize(stats);

    // The raw ticks are kept as stored, one past the last valid date, and are not clamped to the
    // date range.
    EXPECT_EQ(dynamic_cast<DateStat&>(stats.At("lastPlayed")).Current(), DateTime::MaxTicks + 1);
    EXPECT_TRUE(log.Contains(LogType::Warning,
                             "[PlayerStats] : lastPlayed can not be represented as string with current "
                             "language info. Culture: "));
}

TEST_F(PlayerStatsTest, ATamperedValueReadsAsMissingSoTheDefaultIsUsedStoredAndLogged) {
    ObscuredPrefs::SetInt("coins", 999999);
    ObscuredPrefs::SetInt("level", 7);
    // Writing through the plain store, under the hashed name, bypasses the sealing, so the entry
    // for coins no longer authenticates. The entry for level is untouched and must still load as
    // 7.
    Prefs::SetString(ObscuredPrefs::StoredName("coins"), "edited by hand");
    AddGameStats(stats);
    PlayerStats::Initialize(stats);

    EXPECT_EQ(PlayerStats::Get<int32_t>("coins"), 0);
    EXPECT_EQ(PlayerStats::Get<int32_t>("level"), 7);
    EXPECT_TRUE(log.Contains(
        LogType::Warning,
        "[PlayerStats] [Initialize]: Stored value of coins failed authentication; the default is used"));
    EXPECT_EQ(ObscuredPrefs::GetInt("coins", -1), 0);  // the default replaced the damaged entry
    // Besides the line from PlayerStats, two more fragments are expected: one with the readable
    // key and one with the name the damaged entry is kept under. That name begins with the stored
    // name, so the text is matched without its closing quote.
    EXPECT_TRUE(log.Contains(LogType::Warning, "\"coins\" failed authentication"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "kept aside as \"" + ObscuredPrefs::StoredName("coins")));
}

TEST_F(PlayerStatsTest, AStoredTextThatIsNotTheListKeepsTheDefaultAndIsLogged) {
    // This text is sealed properly, so it passes authentication and fails only when it is parsed
    // as a list. That is why an error is expected here, not the warning of a tampered value.
    ObscuredPrefs::SetString("unlocked", "{\"_list\":[1,");
    AddGameStats(stats);
    PlayerStats::Initialize(stats);
    EXPECT_EQ(PlayerStats::Get<ObservableList<int32_t>>("unlocked").Items(), std::vector<int32_t>{1});
    EXPECT_TRUE(log.Contains(LogType::Error,
                             "Stored value of unlocked is not a ObservableList<Int32>; the default is used"));
    // The default has replaced the broken text in the store, so the next start will load it
    // without an error.
    EXPECT_EQ(ObscuredPrefs::GetString("unlocked"), "{\"_list\":[1]}");
}

// Initialize works through the dictionary in the order the stats were added and does not undo
// earlier steps: coins is already stored when ratio throws, and the stat after it is not reached.
TEST_F(PlayerStatsTest, ADefaultOfAnUnsupportedTypeStopsInitializeAtItsKey) {
    stats.Emplace<IntStat>("coins", 0, 10);
    stats.Add("ratio", std::make_unique<DoubleStat>());
    stats.Emplace<IntStat>("after", 0, 10);
    EXPECT_THROW(PlayerStats::Initialize(stats), InvalidCastError);
    EXPECT_TRUE(ObscuredPrefs::HasKey("coins"));
    EXPECT_FALSE(ObscuredPrefs::HasKey("after"));

    // With a stored entry present, the second Initialize takes the loading path for ratio instead
    // of writing its default, and that path must refuse the type as well. The trailing space in
    // the message is part of the expected text.
    ObscuredPrefs::SetString("ratio", "0.5");
    try {
        PlayerStats::Initialize(stats);
        ADD_FAILURE() << "an unsupported stored stat was loaded";
    } catch (const InvalidCastError& e) {
        EXPECT_STREQ(e.what(), "Wrong Type Double in default player data dictionary ");
    }
}

TEST_F(PlayerStatsTest, LookupsOfAMissingKeyOrAWrongTypeReachTheCaller) {
    AddGameStats(stats);
    PlayerStats::Initialize(stats);
    EXPECT_TRUE(PlayerStats::HasStat("coins"));
    EXPECT_FALSE(PlayerStats::HasStat("gems"));
    EXPECT_THROW(PlayerStats::Get<int32_t>("gems"), KeyNotFoundError);
    EXPECT_THROW(PlayerStats::Set("gems", 1), KeyNotFoundError);
    EXPECT_THROW(PlayerStats::Get<bool>("coins"), InvalidCastError);
    // Bounds are tied to the exact type of the stat, so a float bound of an int stat is refused
    // and not converted.
    EXPECT_THROW(PlayerStats::GetMin<float>("coins"), InvalidCastError);
    try {
        // Bool has no bounds at all, which is reported with another exception than a mismatch
        // between two number types.
        PlayerStats::GetMin<bool>("vibration");
        ADD_FAILURE() << "a bool bound was given";
    } catch (const CustomStatException& e) {
        EXPECT_STREQ(e.what(), "Given Type: Boolean is NOT numerical");
    }
}

// Starting again does not throw. The save routine is registered under a key, and the second
// attempt to start it is logged as an error.
TEST_F(PlayerStatsTest, ASecondInitializeStartsNoSecondSaveRoutine) {
    AddGameStats(stats);
    PlayerStats::Initialize(stats);
    PlayerStats::Initialize(stats);
    EXPECT_TRUE(
        log.Contains(LogType::Error, "Coroutine ALREADY exists! Key: PlayerStatsSavePlayerStatsCoroutine"));
}

TEST_F(PlayerStatsTest, LogLinesNameTheValueAndTheKey) {
    // The level must be raised before Initialize, because the lines about loading are logged
    // during it.
    PlayerStats::Log().SetDebugLevel(DebugLevels::Debug);
    // Level is stored beforehand so that it produces the loading lines, while coins, set later to
    // 5, produces the saving lines.
    ObscuredPrefs::SetInt("level", 4);
    AddGameStats(stats);
    PlayerStats::Initialize(stats);
    PlayerStats::Set("coins", 5);
    PlayerStats::SaveDirtyStats();
    EXPECT_TRUE(log.Contains(LogType::Debug, "[DEBUG] [PlayerStats] : Populating level"));
    EXPECT_TRUE(log.Contains(LogType::Debug,
                             "[PlayerStats] [PopulateFromPreferences]: Value 4 with Key level Loaded"));
    EXPECT_TRUE(
        log.Contains(LogType::Debug, "[PlayerStats] [SaveToPreferences]: Value 5 with Key coins Saved"));
    EXPECT_TRUE(
        log.Contains(LogType::Debug, "[PlayerStats] [SaveTimerCoroutine]:  coins stat saved as Int32"));
}

// ---- A process killed between save passes ----------------------------------------------------

TEST_F(PlayerStatsTest, AProcessKilledBetweenSavePassesLosesAtMostTheUnsavedChanges) {
    // The acks pipe carries int32_t balances from the child to the parent, and the orders pipe
    // carries one byte back for each save pass: c to go on, h to halt.
    int acks[2], orders[2];
    ASSERT_EQ(::pipe(acks), 0);
    ASSERT_EQ(::pipe(orders), 0);
    constexpr int32_t kUnsaved = 7;  // coins earned after the last save pass, then the kill
    // The child earns a coin each real second and reports each balance a save pass has written.
    // After the fourth it earns a few more coins, reports, and waits to be killed.
    pid_t child = RunChild([&] {
        ::close(acks[0]);
        ::close(orders[1]);
        // The child fills its own copy of the dictionary; the parent's stays empty until the child
        // is dead.
        AddGameStats(stats);
        PlayerStats::Initialize(stats);
        // A negative value means that no halt has been ordered yet. Once set, it also ends the
        // reports of save passes.
        int32_t stopAt = -1;
        for (int32_t coins = 1; coins < 100000; ++coins) {
            PlayerStats::Set("coins", coins);
            // The list changes together with the balance, so a pass has to save both. If one were
            // stored without the other, the count check at the end would fail.
            PlayerStats::Get<ObservableList<int32_t>>("unlocked").Add(coins);
            engine.Step(1.0);
            // With 15 seconds between passes, the seven coins after the fourth one are earned
            // before a fifth is due, so they are still unsaved at this point.
            if (coins == stopAt) {
                if (::write(acks[1], &coins, sizeof coins) != sizeof coins) return 1;
                // The loop is needed because pause returns after a handled signal, and the child
                // must stay alive until it is killed.
                for (;;) ::pause();
            }
            // Coins was set just before the step, so finding it clean now means that a save pass
            // ran during that step and wrote this balance.
            if (stopAt < 0 && !stats.At("coins").IsDirty()) {
                if (::write(acks[1], &coins, sizeof coins) != sizeof coins) return 1;
                char order = 0;
                // Waiting for the order keeps both processes in step, so the child cannot earn
                // past the fourth pass before it learns where to stop.
                if (::read(orders[0], &order, 1) != 1) return 2;
                if (order == 'h') stopAt = coins + kUnsaved;
            }
        }
        return 4;  // no save pass ran: the parent's read ends with the pipe
    });
    ::close(acks[1]);
    ::close(orders[0]);
    // The variable saved is overwritten by each report and ends up holding the balance written by
    // the fourth pass.
    int32_t saved = 0, reached = 0;
    for (int passes = 1; passes <= 4; ++passes) {
        ASSERT_EQ(::read(acks[0], &saved, sizeof saved), static_cast<ssize_t>(sizeof saved));
        ASSERT_EQ(::write(orders[1], passes < 4 ? "c" : "h", 1), 1);
    }
    ASSERT_EQ(::read(acks[0], &reached, sizeof reached), static_cast<ssize_t>(sizeof reached));
    ::kill(child, SIGKILL);
    // The negative signal number shows that the child died from the kill and did not return one of
    // its own error codes.
    ASSERT_EQ(WaitExit(child), -SIGKILL);
    ::close(acks[0]);
    ::close(orders[1]);
    // Passes at about coin 1, 16, 31 and 46 put the fourth well above 30. A lower number would
    // mean that they came faster than the save interval.
    ASSERT_GT(saved, 30);
    ASSERT_EQ(reached, saved + kUnsaved);

    // The parent now starts on the folder the child wrote to, as the next run of the game would.
    AddGameStats(stats);
    PlayerStats::Initialize(stats);
    const int32_t coins = PlayerStats::Get<int32_t>("coins");
    EXPECT_EQ(coins, saved);  // the unsaved coins are the whole loss
    // The list is whole: the default item and every coin up to the stored balance, in order.
    const auto& unlocked = PlayerStats::Get<ObservableList<int32_t>>("unlocked");
    // The extra item is the default 1 at index 0. The child added its own coin 1 after it, so
    // index i holds coin i.
    ASSERT_EQ(unlocked.Count(), static_cast<size_t>(coins) + 1);
    for (int32_t i = 1; i <= coins; ++i) EXPECT_EQ(unlocked[static_cast<size_t>(i)], i);
}

}  // namespace
