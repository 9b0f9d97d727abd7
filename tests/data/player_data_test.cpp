// The game's player data over the stat store: fresh defaults, clamped coins and level, and the
// owned-weapons text with its operations, including damaged texts.
#include "data/player_data.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/stat_keys.h"
#include "data/stats/player_stats.h"
#include "platform/core/settings.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

using Weapons = std::vector<PlayerData::WeaponEntry>;

// Fixture for the player data tests. Googletest builds a new one per test, so each test gets its
// own empty folder, while `data` refers to the one shared PlayerData instance; Boot is what brings
// that instance's stats in line with the test's prefs.
class PlayerDataTest : public EngineTest {
protected:
    TempFolder folder;
    PlayerData& data = PlayerData::Instance();

    PlayerDataTest() {
        // Loaded before the two Set calls, so the test's folder and fixed device id are laid over
        // the shipped values.
        Settings::Load(GAME_CONFIG_DIR "/game.json");  // the shipped salt
        Settings::Set("data.dir", folder.Path());
        Settings::Set("app.deviceId", "device-1234");
        KesLog::SetDebugModeOn(true);
    }
    ~PlayerDataTest() override {
        // The destructor body runs before members are destroyed, so the prefs are closed while
        // `folder` still exists.
        Prefs::Close();
        Settings::Reset();
    }
    // Left to each test instead of the constructor, because some tests must put stored values into
    // the prefs before the stats load.
    void Boot() { PlayerStats::Initialize(PlayerData::Stats()); }
    BaseStat& WeaponStat() { return PlayerData::Stats().At(StatKeys::OpenWeaponIds); }
};

// The prefs are read without SaveDirtyStats, so the defaults must have been stored by Boot itself.
TEST_F(PlayerDataTest, AFreshInstallationReadsTheDefaultsAndStoresThem) {
    Boot();
    EXPECT_EQ(data.OpenWeapons(), (Weapons{{1, -1}}));
    EXPECT_EQ(data.CurrencyAmount(), 0);
    EXPECT_EQ(data.PlayerLevel(), 1);
    EXPECT_FALSE(data.FirstLevelCompleted());
    EXPECT_TRUE(data.Vibration());
    EXPECT_EQ(ObscuredPrefs::GetString(StatKeys::OpenWeaponIds), "1:-1");
    EXPECT_EQ(ObscuredPrefs::GetInt(StatKeys::PlayerLevel), 1);
    EXPECT_EQ(PlayerData::Stats().KeyAt(0), StatKeys::CurrencyAmount);
    EXPECT_EQ(PlayerData::TmpStats().Count(), 0u);
}

TEST_F(PlayerDataTest, CoinsAndLevelAreClampedToTheirLowerBounds) {
    Boot();
    data.SetCurrencyAmount(-20);
    data.SetPlayerLevel(0);
    EXPECT_EQ(data.CurrencyAmount(), 0);
    EXPECT_EQ(data.PlayerLevel(), 1);
    data.SetCurrencyAmount(125);
    data.SetFirstLevelCompleted(true);
    data.SetVibration(false);
    // The setters work on the stats; the values are looked for in the prefs only after this save.
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(ObscuredPrefs::GetInt(StatKeys::CurrencyAmount), 125);
    EXPECT_TRUE(ObscuredPrefs::GetBool(StatKeys::FirstLevelCompleted));
    // The fallback is true, so a missing key would fail the check instead of passing for a stored
    // false.
    EXPECT_FALSE(ObscuredPrefs::GetBool(StatKeys::Vibration, true));
}

// An update drops the old entry and appends the new one: updating weapon 1 in "1:-1,3:11" gives
// "3:11,1:-1". Removing an absent weapon leaves the text and the dirty flag alone. An empty text
// counts as no weapons, so adding to it yields one entry.
TEST_F(PlayerDataTest, WeaponOperationsRewriteTheTextInOrder) {
    struct Case {
        const char* start;
        std::function<void(PlayerData&)> operation;
        const char* text;
        bool dirty;
    };
    const Case cases[] = {
        {"1:-1", [](PlayerData& d) { d.AddWeapon(3, 12); }, "1:-1,3:12", true},
        {"1:-1,3:12", [](PlayerData& d) { d.UpdateWeapon(3, 11); }, "1:-1,3:11", true},
        {"1:-1,3:11", [](PlayerData& d) { d.UpdateWeapon(1, -1); }, "3:11,1:-1", true},
        {"1:-1,3:11", [](PlayerData& d) { d.RemoveWeapon(7); }, "1:-1,3:11", false},
        {"1:-1,3:0,5:2", [](PlayerData& d) { d.RemoveWeapon(3); }, "1:-1,5:2", true},
        {"1:-1", [](PlayerData& d) { d.RemoveWeapon(1); }, "", true},
        {"", [](PlayerData& d) { d.AddWeapon(1, -1); }, "1:-1", true},
        {"-4:-2147483648", [](PlayerData& d) { d.UpdateWeapon(-4, 2147483647); }, "-4:2147483647", true},
    };
    Boot();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " -> " + c.text);
        PlayerStats::Set<std::string>(StatKeys::OpenWeaponIds, c.start);
        // Clears the flag after the setup write, so the check below sees only what the operation
        // did.
        WeaponStat().SetIsDirty(false);
        c.operation(data);
        EXPECT_EQ(PlayerStats::Get<std::string>(StatKeys::OpenWeaponIds), c.text);
        EXPECT_EQ(WeaponStat().IsDirty(), c.dirty);
    }
}

// Each row is checked both ways, parsed and formatted back. The empty text is well formed: it
// gives an empty list, with no default weapon and no error.
TEST_F(PlayerDataTest, TheWeaponTextParsesWellFormedTextsExactly) {
    struct Case {
        const char* text;
        Weapons weapons;
    };
    const Case cases[] = {
        {"1:-1", {{1, -1}}},
        {"1:-1,3:12", {{1, -1}, {3, 12}}},
        {"3:12", {{3, 12}}},
        {"1:-1,2:0,6:2147483647", {{1, -1}, {2, 0}, {6, 2147483647}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlayerData::ParseOpenWeapons(c.text), c.weapons);
        EXPECT_EQ(PlayerData::FormatOpenWeapons(c.weapons), c.text);
    }
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

// Pieces are split at commas, so a trailing comma leaves an empty bad piece. Spaces, a plus sign
// and numbers beyond int are refused too. If no entry for weapon 1 survives, {1, -1} is put in
// front: "3:12,x:1" gives 1:-1, then 3:12. A surviving one keeps its place, as in "2:1,1:-1,:".
TEST_F(PlayerDataTest, ADamagedWeaponTextSkipsItsBadPiecesAndKeepsTheDefaultWeapon) {
    struct Case {
        const char* text;
        Weapons weapons;
        const char* skipped;
    };
    const Case cases[] = {
        {"1:-1,,3:12", {{1, -1}, {3, 12}}, "\"\""},
        {"1:-1,", {{1, -1}}, "\"\""},
        {"3:12,x:1", {{1, -1}, {3, 12}}, "\"x:1\""},
        {"abc", {{1, -1}}, "\"abc\""},
        {"3:12:5,4", {{1, -1}}, "\"3:12:5\", \"4\""},
        {"1:99999999999,5:5", {{1, -1}, {5, 5}}, "\"1:99999999999\""},
        {" 1:-1,2:+3,2:3 ", {{1, -1}}, "\" 1:-1\", \"2:+3\", \"2:3 \""},
        {"2:1,1:-1,:", {{2, 1}, {1, -1}}, "\":\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied per case, so an earlier row's message can't satisfy the check.
        log.Clear();
        EXPECT_EQ(PlayerData::ParseOpenWeapons(c.text), c.weapons);
        EXPECT_TRUE(log.Contains(LogType::Error,
                                 std::string("[PlayerData] [OpenWeapons]: OpenWeaponIds \"") + c.text +
                                     "\" has pieces that are not weapon entries, skipped: " + c.skipped));
    }
}

// Reading "3:4,," skips two empty pieces and supplies 1:-1. The update then formats the whole
// parsed list, so the saved text is well formed.
TEST_F(PlayerDataTest, AGameWithADamagedWeaponTextStartsAndRepairsItOnTheNextWrite) {
    ObscuredPrefs::SetString(StatKeys::OpenWeaponIds, "3:4,,");
    Boot();
    EXPECT_EQ(data.OpenWeapons(), (Weapons{{1, -1}, {3, 4}}));
    data.UpdateWeapon(3, 3);
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(ObscuredPrefs::GetString(StatKeys::OpenWeaponIds), "1:-1,3:3");
}

// AddWeapon appends without looking for the same id; RemoveWeapon throws on the duplicate before
// it changes the text.
TEST_F(PlayerDataTest, TwoEntriesOfOneWeaponAreALogicError) {
    Boot();
    data.AddWeapon(1, 5);
    EXPECT_THROW(data.RemoveWeapon(1), std::logic_error);
    EXPECT_EQ(PlayerStats::Get<std::string>(StatKeys::OpenWeaponIds), "1:-1,1:5");
}

// Subscribes after Boot to check that At returns the very object the setter changes: 40 loaded
// plus 5 gives 45, with one notification.
TEST_F(PlayerDataTest, TheCoinStatObjectIsTheLoadedOneAfterBoot) {
    ObscuredPrefs::SetInt(StatKeys::CurrencyAmount, 40);
    Boot();
    int raised = 0;
    PlayerData::Stats().At(StatKeys::CurrencyAmount).Changed.Subscribe([&] { ++raised; });
    data.SetCurrencyAmount(data.CurrencyAmount() + 5);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(data.CurrencyAmount(), 45);
}

}  // namespace
