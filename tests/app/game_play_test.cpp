// The player as a person runs it headless, against gm-server on loopback: the bot plays three
// levels and the program ends; started again on the same data folder it goes on where it stopped,
// with the coins, the level and the owned weapons as they were; the server holds the progress of
// every level played. The same seed plays the same run.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/settings.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "program_run.h"
#include "support/gm_server_process.h"
#include "support/temp_folder.h"

namespace {

const std::string kGame = GAME_BINARY;

struct Level {
    int number = 0, out = 0, of = 0, coins = 0, balance = 0;
};

std::vector<Level> Levels(const std::string& out) {
    static const std::regex line(
        R"(^level (\d+) \(\w+\): (\d+) of (\d+) characters out, \+(\d+) coins \(balance (\d+)\), [0-9.]+ s of game time$)");
    std::vector<Level> levels;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        levels.push_back(
            {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])});
    }
    return levels;
}

class GamePlayTest : public ::testing::Test {
protected:
    TempFolder data;
    // The game and secret of the shipped settings file, which the player reads.
    GmServerProcess server{
        nlohmann::json{{"games",
                        {{{"gameId", 1},
                          {"secretKey", "local-development-secret"},
                          {"gameSettings", {{"trackProgress", true}}},
                          {"remoteSettings", {{"idfaAuthenticationOnInitialize", false}}}}}}},
        GM_SERVER_BINARY};

    ProgramRun Play(int levels, int seed = 4) {
        return RunProgram(
            kGame, {"--headless", "--autoplay=" + std::to_string(levels), "--seed=" + std::to_string(seed),
                    "--data=" + data.Path(), "--gm-url=" + server.Url("")});
    }
    nlohmann::json Rows(const std::string& table) const {
        httplib::Client client("127.0.0.1", server.Port());
        auto answer = client.Get(("/debug/reports?table=" + table).c_str());
        if (!answer || answer->status != 200) return nlohmann::json::array();
        return nlohmann::json::parse(answer->body)["rows"];
    }
};

}  // namespace

TEST_F(GamePlayTest, ThreeLevelsArePlayedKeptAndReportedAndTheNextRunGoesOnFromThere) {
    const ProgramRun first = Play(3);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("autoplay: 3 levels, seed 4"), std::string::npos) << first.out;
    const std::vector<Level> played = Levels(first.out);
    ASSERT_EQ(played.size(), 3u) << first.out;
    int balance = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(played[i].number, static_cast<int>(i + 1));
        EXPECT_EQ(played[i].out, played[i].of) << "a level ends when everyone is out";
        // Five coins a character and a score of 100 to 199.
        EXPECT_GE(played[i].coins, 5 * played[i].out + 100);
        EXPECT_LE(played[i].coins, 5 * played[i].out + 199);
        balance += played[i].coins;
        EXPECT_EQ(played[i].balance, balance);
    }
    EXPECT_EQ(first.err.find("error"), std::string::npos) << first.err;

    // What the server holds: the start of the game and each level won, once.
    std::vector<std::string> steps;
    for (const auto& row : Rows("progress")) {
        EXPECT_EQ(row["status"], 1) << row.dump();
        steps.push_back(row["step_name"]);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"GameStart", "L001", "L002", "L003"}));

    const ProgramRun second = Play(1, 5);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::vector<Level> next = Levels(second.out);
    ASSERT_EQ(next.size(), 1u) << second.out;
    EXPECT_EQ(next[0].number, 4) << "the stored player level";
    EXPECT_EQ(next[0].balance - next[0].coins, balance) << "the stored coins";

    // The store as the game left it.
    Settings::Load(GAME_CONFIG_DIR "/game.json");
    Prefs::Open(data.Path());
    EXPECT_EQ(ObscuredPrefs::GetInt("PlayerLevel", 0), 5);
    EXPECT_EQ(ObscuredPrefs::GetInt("CurrencyAmount", 0), next[0].balance);
    EXPECT_EQ(ObscuredPrefs::GetString("OpenWeaponIds", ""), "1:-1");
    EXPECT_EQ(ObscuredPrefs::GetBool("FirstLevelCompleted", false), true);
    Prefs::Close();
    Settings::Reset();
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
