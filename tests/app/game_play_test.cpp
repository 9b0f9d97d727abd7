// The player as a person runs it headless, against gm-server on loopback: the bot plays three
// levels and the program ends; started again on the same data folder it goes on where it stopped,
// with the coins, the level and the owned weapons as they were; the server holds the progress of
// every level played. The same seed plays the same run, however slowly the backend answers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/settings.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "player_server.h"
#include "program_run.h"
#include "support/gm_server_process.h"
#include "support/temp_folder.h"

namespace {

const std::string kGame = GAME_BINARY;

struct Level {
    int number = 0, out = 0, of = 0, coins = 0, spent = 0, balance = 0;
};

std::vector<Level> Levels(const std::string& out) {
    static const std::regex line(
        R"(^level (\d+) \(\w+\): (\d+) of (\d+) characters out, \+(\d+) coins(?:, (\d+) spent)? \(balance (\d+)\), [0-9.]+ s of game time$)");
    std::vector<Level> levels;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        levels.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                          m[5].matched ? std::stoi(m[5]) : 0, std::stoi(m[6])});
    }
    return levels;
}

class GamePlayTest : public ::testing::Test {
protected:
    TempFolder data;
    GmServerProcess server{PlayerServerConfig(), GM_SERVER_BINARY};

    ProgramRun Play(int levels, int seed = 4) {
        return RunProgram(
            kGame, {"--headless", "--autoplay=" + std::to_string(levels), "--seed=" + std::to_string(seed),
                    "--data=" + data.Path(), "--gm-url=" + server.Url("")});
    }
    // What the game left in its store: coins, level and the owned weapons' text.
    struct Stored {
        int coins = 0, level = 0;
        std::string weapons;
        bool firstLevelCompleted = false;
    };
    Stored Store() const {
        Settings::Load(GAME_CONFIG_DIR "/game.json");  // the salt of the obscured values
        Prefs::Open(data.Path());
        Stored stored{ObscuredPrefs::GetInt("CurrencyAmount", -1), ObscuredPrefs::GetInt("PlayerLevel", -1),
                      ObscuredPrefs::GetString("OpenWeaponIds", ""),
                      ObscuredPrefs::GetBool("FirstLevelCompleted", false)};
        Prefs::Close();
        Settings::Reset();
        return stored;
    }
    void StoreWeapons(const std::string& weapons) const {
        Settings::Load(GAME_CONFIG_DIR "/game.json");
        Prefs::Open(data.Path());
        ObscuredPrefs::SetString("OpenWeaponIds", weapons);
        Prefs::Close();
        Settings::Reset();
    }
    static std::vector<std::string> Entries(const std::string& weapons) {
        std::vector<std::string> entries;
        std::istringstream text(weapons);
        for (std::string entry; std::getline(text, entry, ',');) entries.push_back(entry);
        return entries;
    }
    nlohmann::json Rows(const std::string& table) const { return RowsOf(server, table); }
    static nlohmann::json RowsOf(const GmServerProcess& backend, const std::string& table) {
        httplib::Client client("127.0.0.1", backend.Port());
        auto answer = client.Get(("/debug/reports?table=" + table).c_str());
        if (!answer || answer->status != 200) return nlohmann::json::array();
        return nlohmann::json::parse(answer->body)["rows"];
    }
};

}  // namespace

TEST_F(GamePlayTest, ThreeLevelsArePlayedKeptAndReportedAndTheNextRunGoesOnFromThere) {
    // Owned from an earlier game: grenades, locked until level 4, so their count must last.
    StoreWeapons("1:-1,3:7");
    const ProgramRun first = Play(3);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("autoplay: 3 levels, seed 4"), std::string::npos) << first.out;
    const std::vector<Level> played = Levels(first.out);
    ASSERT_EQ(played.size(), 3u) << first.out;
    int balance = 0, purchases = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(played[i].number, static_cast<int>(i + 1));
        EXPECT_EQ(played[i].out, played[i].of) << "a level ends when everyone is out";
        // Five coins a character and a score of 100 to 199.
        EXPECT_GE(played[i].coins, 5 * played[i].out + 100);
        EXPECT_LE(played[i].coins, 5 * played[i].out + 199);
        balance += played[i].coins - played[i].spent;
        purchases += played[i].spent > 0 ? 1 : 0;
        EXPECT_EQ(played[i].balance, balance);
    }
    EXPECT_GT(purchases, 0) << "the bot buys a weapon when it can afford one";
    EXPECT_EQ(first.err.find("error"), std::string::npos) << first.err;

    // What the server holds: the start of the game and each level won, once.
    std::vector<std::string> steps;
    for (const auto& row : Rows("progress")) {
        EXPECT_EQ(row["status"], 1) << row.dump();
        steps.push_back(row["step_name"]);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"GameStart", "L001", "L002", "L003"}));

    const Stored after = Store();
    EXPECT_EQ(after.coins, balance);
    EXPECT_EQ(after.level, 4);
    EXPECT_TRUE(after.firstLevelCompleted);
    const std::vector<std::string> owned = Entries(after.weapons);
    ASSERT_FALSE(owned.empty());
    EXPECT_EQ(owned.front(), "1:-1") << "the default weapon, unlimited";
    EXPECT_NE(std::find(owned.begin(), owned.end(), "3:7"), owned.end()) << after.weapons;

    // Started again: it goes on at the stored level with the stored coins and weapons.
    const ProgramRun second = Play(1, 5);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::vector<Level> next = Levels(second.out);
    ASSERT_EQ(next.size(), 1u) << second.out;
    EXPECT_EQ(next[0].number, 4) << "the stored player level";
    EXPECT_EQ(next[0].balance - next[0].coins + next[0].spent, balance) << "the stored coins";
    const Stored last = Store();
    EXPECT_EQ(last.level, 5);
    EXPECT_EQ(last.coins, next[0].balance);
    // The stored grenades came back: at level 4 the bot fires the shots it holds, the dearest
    // first, before it buys anything.
    EXPECT_EQ(next[0].spent, 0) << second.out;
    const std::vector<std::string> kept = Entries(last.weapons);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), "1:-1");
    EXPECT_EQ(std::find(kept.begin(), kept.end(), "3:7"), kept.end()) << last.weapons;
    EXPECT_EQ(Rows("progress").size(), 5u) << Rows("progress").dump();
}

TEST_F(GamePlayTest, TheSameSeedPlaysTheSameRun) {
    const ProgramRun a = Play(2, 11);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    std::filesystem::remove_all(data.Path());
    std::filesystem::create_directory(data.Path());
    const ProgramRun b = Play(2, 11);
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    ASSERT_EQ(Levels(a.out).size(), 2u) << a.out;
}

// Headless frames wait for every answer, so a run does not change when the backend is slow: no
// request times out for it, no retry comes of it, the level lines and what the backend gets are
// the same. The slow backend holds its first answer back past the init request's own time-out.
TEST_F(GamePlayTest, TheSameSeedPlaysTheSameRunHoweverSlowlyTheBackendAnswers) {
    nlohmann::json slowConfig = PlayerServerConfig();
    slowConfig["faults"] = {{"delayMs", 6000}, {"endpoints", {"/initialize"}}, {"remaining", 1}};
    GmServerProcess slow(slowConfig, GM_SERVER_BINARY);
    TempFolder slowData;
    auto play = [](const GmServerProcess& backend, const TempFolder& folder) {
        return RunProgram(kGame, {"--headless", "--autoplay=2", "--seed=7", "--data=" + folder.Path(),
                                  "--gm-url=" + backend.Url("")});
    };
    // What a run reported, without the times and keys that come from the clocks.
    auto reported = [](const GmServerProcess& backend) {
        nlohmann::json what;
        for (const auto& row : RowsOf(backend, "players")) what["inits"].push_back(row["init_count"]);
        for (const auto& row : RowsOf(backend, "progress"))
            what["progress"].push_back(
                {row["step_name"], row["step_count"], row["step_duration"], row["status"]});
        for (const auto& row : RowsOf(backend, "progress_batches"))
            what["batches"].push_back({row["records"], row["resent"]});
        for (const auto& row : RowsOf(backend, "session_data"))
            what["sessions"].push_back({row["duration"], row["confirmed_ms"].is_null()});
        return what;
    };
    const ProgramRun quick = play(server, data);
    ASSERT_EQ(quick.exitCode, 0) << quick.err;
    const ProgramRun late = play(slow, slowData);
    ASSERT_EQ(late.exitCode, 0) << late.err;
    ASSERT_EQ(Levels(quick.out).size(), 2u) << quick.out;
    EXPECT_EQ(quick.out, late.out);
    EXPECT_EQ(reported(server), reported(slow));
    EXPECT_EQ(reported(server)["inits"], nlohmann::json::array({1}));
}
