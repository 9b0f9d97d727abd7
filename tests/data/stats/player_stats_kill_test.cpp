// A buy-and-save loop killed (SIGKILL) at random moments: each save pass lands whole or not at
// all, so no restart finds a coin spent without the ammunition it bought. GAME_KILL_LOOPS sets
// the number of kills (30 by default; the figures came from 440).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "data/player_data.h"
#include "data/stat_keys.h"
#include "data/stats/player_stats.h"
#include "platform/core/settings.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "support/child_process.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

constexpr int32_t kFortune = 1'000'000;  // coins plus the ammunition bought with them, always
constexpr int32_t kAmmoWeapon = 2;

int KillCount() {
    const char* text = std::getenv("GAME_KILL_LOOPS");
    const int count = text ? std::atoi(text) : 0;
    return count > 0 ? count : 30;
}

class PlayerStatsKillTest : public EngineTest {
protected:
    TempFolder folder;

    PlayerStatsKillTest() {
        Settings::Set("data.dir", folder.Path());
        Settings::Set("app.deviceId", "device-1234");
        Settings::Set(ObscuredPrefs::SaltSetting, "test-salt");
    }
    ~PlayerStatsKillTest() override {
        Prefs::Close();
        Settings::Reset();
    }

    // Buys one shot per pass, for ever: a coin goes, a shot comes, and the pass saves both.
    // Tells the parent of each pass written.
    int BuyAndSaveForEver(int passFd) {
        PlayerStats::Initialize(PlayerData::Stats());
        PlayerData& player = PlayerData::Instance();
        for (int pass = 0;; ++pass) {
            int32_t ammo = 0;
            for (const auto& [id, amount] : player.OpenWeapons())
                if (id == kAmmoWeapon) ammo = amount;
            player.SetCurrencyAmount(player.CurrencyAmount() - 1);
            player.UpdateWeapon(kAmmoWeapon, ammo + 1);
            PlayerStats::SaveDirtyStats();
            if (::write(passFd, "p", 1) != 1) return 1;
        }
    }

    struct Found {
        int32_t coins = -1;
        int32_t ammo = -1;
    };
    // What a restart reads, straight from the store.
    static Found ReadStore() {
        Found found;
        found.coins = ObscuredPrefs::GetInt(StatKeys::CurrencyAmount, -1);
        for (const auto& [id, amount] :
             PlayerData::ParseOpenWeapons(ObscuredPrefs::GetString(StatKeys::OpenWeaponIds)))
            if (id == kAmmoWeapon) found.ammo = amount;
        Prefs::Close();
        return found;
    }
};

}  // namespace

TEST_F(PlayerStatsKillTest, AKilledBuyAndSaveLoopNeverLeavesAPassHalfWritten) {
    ObscuredPrefs::SetInt(StatKeys::CurrencyAmount, kFortune);
    ObscuredPrefs::SetString(StatKeys::OpenWeaponIds, "1:-1,2:0");
    Prefs::Close();

    const int kills = KillCount();
    std::mt19937 random(20260117);
    // The kill lands a few passes into the loop, however fast the machine runs them.
    std::uniform_int_distribution<int> passesBeforeKill(2, 6);
    std::uniform_int_distribution<int> killAfterUs(0, 4000);
    int opens = 0, halfApplied = 0, purchases = 0;
    int32_t spentForNothing = 0;  // a half-applied pass stays in the store: count each new one
    for (int run = 0; run < kills; ++run) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = RunChild([&] { return BuyAndSaveForEver(ready[1]); });
        ::close(ready[1]);  // a child that dies ends the reads below
        ++opens;
        for (int pass = passesBeforeKill(random); pass > 0; --pass) {
            char c = 0;
            ASSERT_EQ(::read(ready[0], &c, 1), 1) << "run " << run << ": the loop stopped";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs(random)));
        ::kill(child, SIGKILL);
        ASSERT_EQ(WaitExit(child), -SIGKILL);
        ::close(ready[0]);

        const Found found = ReadStore();
        ++opens;
        ASSERT_GE(found.coins, 0) << "run " << run;
        ASSERT_GE(found.ammo, 0) << "run " << run;
        if (kFortune - found.coins - found.ammo != spentForNothing) {
            ++halfApplied;
            spentForNothing = kFortune - found.coins - found.ammo;
        }
        purchases = found.ammo;
    }
    std::printf("stat store kill test: kills %d, opens %d, purchases saved %d, passes half-applied %d\n",
                kills, opens, purchases, halfApplied);
    EXPECT_GT(purchases, kills);  // the kills landed in a loop that was saving
    EXPECT_EQ(halfApplied, 0);
}
