// The player started on a damaged data folder, after a level played on a sound one: a junk-filled,
// truncated or empty preference database, a junk journal beside it, the lock file of a dead
// process, a damaged stored copy of the remote settings (read offline), a data folder that cannot
// be created. Each time the game starts, says what happened and where, keeps what is damaged
// aside, and the bot plays on: from the stored level when the store survived, from the first
// otherwise. A stand-in data folder is gone when the run ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include <sqlite3.h>

#include "player_server.h"
#include "program_run.h"
#include "support/gm_server_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Damage {
    const char* name;
    std::function<void(const std::string& folder)> apply;
    const char* says;  // in the damaged run's stderr; empty: nothing to say
    bool storeSurvives;
    const char* keptAsidePrefix = "";  // a file of the data folder kept for a look
    bool offline = false;              // the stored remote settings are read only offline
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

void WriteJunk(const std::string& path, size_t bytes) {
    std::mt19937 random(7);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < bytes; ++i) out.put(static_cast<char>(random()));
}

std::string Database(const std::string& folder) { return folder + "/prefs.sqlite"; }

void SetStoredText(const std::string& folder, const char* key, const char* value) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Database(folder).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE prefs SET value = ?2 WHERE key = ?1", -1, &stmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, value, -1, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    EXPECT_EQ(sqlite3_changes(db), 1) << "no stored " << key;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

class GameRecoveryTest : public ::testing::TestWithParam<Damage> {
protected:
    TempFolder data;
    GmServerProcess server{PlayerServerConfig(), GM_SERVER_BINARY};

    // The stand-in folder of a run whose data folder is unusable goes under TMPDIR: here, so the
    // test leaves nothing behind.
    ProgramRun PlayOneLevel(const std::string& folder, bool offline) const {
        // Port 1 refuses at once: the game starts offline on its stored remote settings.
        return RunProgram(GAME_BINARY,
                          {"--headless", "--autoplay=1", "--seed=3", "--data=" + folder,
                           "--gm-url=" + (offline ? std::string("http://127.0.0.1:1") : server.Url(""))},
                          {{"TMPDIR", data.Path()}});
    }
};

}  // namespace

TEST_P(GameRecoveryTest, TheGameStartsSaysWhatWasDamagedKeepsItAsideAndPlaysOn) {
    const Damage& damage = GetParam();
    const ProgramRun sound = PlayOneLevel(data.Path(), false);
    ASSERT_EQ(sound.exitCode, 0) << sound.err;
    ASSERT_NE(sound.out.find("level 1 "), std::string::npos) << sound.out;

    std::string folder = data.Path();
    if (std::string(damage.name) == "UncreatableDataFolder") folder = data / "device-id/data";
    damage.apply(data.Path());
    const ProgramRun damaged = PlayOneLevel(folder, damage.offline);
    ASSERT_EQ(damaged.exitCode, 0) << damaged.err;
    if (*damage.says) {
        EXPECT_NE(damaged.err.find(damage.says), std::string::npos) << damaged.err;
    }
    EXPECT_NE(damaged.out.find(damage.storeSurvives ? "level 2 " : "level 1 "), std::string::npos)
        << "the bot played on " << (damage.storeSurvives ? "from the stored level" : "from the start") << ": "
        << damaged.out;
    for (const auto& entry : fs::directory_iterator(data.Path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("ragdoll-blast-data-"))
            << "the stand-in " << entry.path() << " outlived its run";
    if (*damage.keptAsidePrefix) {
        bool kept = false;
        for (const auto& entry : fs::directory_iterator(data.Path()))
            kept |= entry.path().filename().string().starts_with(damage.keptAsidePrefix);
        EXPECT_TRUE(kept) << "no " << damage.keptAsidePrefix << "* in " << data.Path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damages, GameRecoveryTest,
    ::testing::Values(
        Damage{"JunkDatabase", [](const std::string& f) { WriteJunk(Database(f), 20000); }, "is damaged",
               false, "prefs-damaged-"},
        Damage{"TruncatedDatabase", [](const std::string& f) { fs::resize_file(Database(f), 3000); },
               "is damaged", false, "prefs-damaged-"},
        Damage{"EmptyDatabase", [](const std::string& f) { fs::resize_file(Database(f), 0); },
               "is empty (0 bytes)", false},
        // SQLite takes a journal whose frames do not check out for no journal.
        Damage{"JunkJournal", [](const std::string& f) { WriteJunk(Database(f) + "-wal", 9000); }, "", true},
        Damage{"LockOfADeadProcess",
               [](const std::string& f) { std::ofstream(f + "/prefs.lock", std::ios::trunc) << "999999999"; },
               "", true},
        Damage{"DamagedRemoteSettingsCopy",
               [](const std::string& f) { SetStoredText(f, "settings", "{\"idfaAuthentication"); },
               "kept aside as \"settings-unreadable-", true, "", true},
        // The folder asked for lies under a file: it cannot be created.
        Damage{"UncreatableDataFolder", [](const std::string&) {}, "plays on with its data in", false}),
    [](const auto& param) { return std::string(param.param.name); });
