// The player's log as a person reads it on stderr: a backend that cannot be reached is one warning
// at the default level and its return one info line; the toolkit's errors show at error level and
// its debug lines only at debug level, on a level of their own; every line is one entry.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "player_server.h"
#include "program_run.h"
#include "support/gm_server_process.h"
#include "support/temp_folder.h"

namespace {

const std::string kGame = GAME_BINARY;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

size_t CountLines(const std::string& text, const std::string& pattern) {
    const std::regex wanted(pattern);
    size_t count = 0;
    for (const std::string& line : Lines(text)) count += std::regex_search(line, wanted) ? 1 : 0;
    return count;
}

// Each line a whole entry: the time, the level, the message.
void ExpectEveryLineIsAnEntry(const std::string& err) {
    const std::regex entry(R"(^\[ *[0-9]+\.[0-9]{3}\] (debug|info|warning|error): )");
    for (const std::string& line : Lines(err)) EXPECT_TRUE(std::regex_search(line, entry)) << line;
}

}  // namespace

// The first request to the backend has its connection reset; the toolkit's retry 10 s later
// reaches it.
TEST(GameLog, ABackendLostAndReachedIsOneLineEachAtTheDefaultLevel) {
    nlohmann::json config = PlayerServerConfig();
    config["faults"] = {{"reset", true}, {"remaining", 1}, {"endpoints", {"/initialize"}}};
    GmServerProcess server(config, GM_SERVER_BINARY);
    TempFolder data;
    const ProgramRun run = RunProgram(
        kGame, {"--headless", "--frames=900", "--data=" + data.Path(), "--gm-url=" + server.Url("")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(
        CountLines(
            run.err,
            R"(\] warning: backend unreachable, playing offline \(http://127\.0\.0\.1:[0-9]+/tracker/initialize: .+\)$)"),
        1u)
        << run.err;
    EXPECT_EQ(CountLines(run.err, R"(\] info: backend reached \(http://127\.0\.0\.1:[0-9]+/tracker\)$)"), 1u)
        << run.err;
    EXPECT_LT(run.err.find("backend unreachable"), run.err.find("backend reached"));
    EXPECT_EQ(
        CountLines(
            run.err,
            R"(\] error: \[KesGm\] \[InitializeRoutine\]: Initialization FAILED!\\nresponseCode: 0\\nerror: .+\\ntext: $)"),
        1u)
        << "the toolkit's error, one entry on one line\n"
        << run.err;
    EXPECT_EQ(run.err.find("[DEBUG]"), std::string::npos) << run.err;
    ExpectEveryLineIsAnEntry(run.err);
}

TEST(GameLog, TheToolkitsDebugLinesShowOnlyAtTheDebugLevelOnALevelOfTheirOwn) {
    for (const char* level : {"info", "debug"}) {
        TempFolder data;
        const ProgramRun run =
            RunProgram(kGame, {"--headless", "--frames=10", "--data=" + data.Path(),
                               "--gm-url=http://127.0.0.1:1", std::string("--log-level=") + level});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const bool debug = std::string(level) == "debug";
        EXPECT_EQ(
            CountLines(
                run.err,
                R"(\] debug: \[DEBUG\] \[KesGm\] \[InitializeRoutine\]: Initialize: \\nGameId: 1\\nPlatform: )") ==
                1u,
            debug)
            << level << "\n"
            << run.err;
        EXPECT_EQ(CountLines(run.err, R"(\] (info|warning|error): \[DEBUG\])"), 0u) << run.err;
        EXPECT_EQ(CountLines(run.err, R"(\] warning: backend unreachable, playing offline)"), 1u) << run.err;
        ExpectEveryLineIsAnEntry(run.err);
    }
}
