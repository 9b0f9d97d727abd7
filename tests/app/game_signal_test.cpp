// SIGTERM and SIGINT end a run as a user's stop should: the run makes its final save and exits
// with 0. Headless, the run stands at its second frame waiting for a backend that holds every
// answer, so only the final save can store the coins the start state gave; in a window (SDL's
// offscreen driver) the signal comes long before the first save pass.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/settings.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "player_server.h"
#include "program_run.h"
#include "support/gm_server_process.h"
#include "support/temp_folder.h"

namespace {

struct Stop {
    const char* name;
    bool window;
    int signal;
};

void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }

nlohmann::json HangingServerConfig() {
    nlohmann::json config = PlayerServerConfig();
    config["faults"] = {{"hang", true}};
    return config;
}

class GameSignalTest : public ::testing::TestWithParam<Stop> {
protected:
    TempFolder data, logs;
    GmServerProcess server{HangingServerConfig(), GM_SERVER_BINARY};

    int StoredCoins() const {
        Settings::Load(GAME_CONFIG_DIR "/game.json");  // the salt of the obscured values
        Prefs::Open(data.Path());
        const int coins = ObscuredPrefs::GetInt("CurrencyAmount", -1);
        Prefs::Close();
        Settings::Reset();
        return coins;
    }
};

}  // namespace

TEST_P(GameSignalTest, TheRunSavesAndExitsWithZero) {
    const Stop& stop = GetParam();
    std::vector<std::string> args = {"--data=" + data.Path(), "--gm-url=" + server.Url(""),
                                     "--game.coins=777", "--journal.file=" + (logs / "journal.jsonl")};
    if (!stop.window) args.insert(args.begin(), "--headless");
    if (stop.window) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Mesa leaves allocations behind at exit that the leak checker cannot tell from ours.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    const pid_t game = StartProgram(GAME_BINARY, args, logs / "out.txt", logs / "err.txt");
    ASSERT_GT(game, 0);
    // The journal's first line comes with the first frame, after the start state is applied.
    const bool started = WaitForText(game, logs / "journal.jsonl", "\"event\":\"start\"");
    ::kill(game, stop.signal);
    const int exitCode = WaitProgram(game);
    ASSERT_TRUE(started) << ReadText(logs / "err.txt");
    EXPECT_EQ(exitCode, 0) << ReadText(logs / "err.txt");
    EXPECT_EQ(StoredCoins(), 777) << "the final save";
}

INSTANTIATE_TEST_SUITE_P(Stops, GameSignalTest,
                         ::testing::Values(Stop{"HeadlessSigterm", false, SIGTERM},
                                           Stop{"HeadlessSigint", false, SIGINT},
                                           Stop{"WindowSigterm", true, SIGTERM},
                                           Stop{"WindowSigint", true, SIGINT}),
                         [](const auto& param) { return std::string(param.param.name); });
