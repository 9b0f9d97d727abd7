// The player against a misbehaving gm-server: the bot plays four levels headless without waiting
// for answers (as a window does) while the server hangs, resets connections, answers 500, plain
// text, a bare success code or an oversized envelope, or the device has no network, until the
// bot has played two levels under the fault, however fast the machine plays them. The game
// plays on with no frame held up by the network, and every report arrives once the fault ends:
// the run goes on after its last level until nothing waits to be sent.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/settings.h"
#include "platform/storage/prefs.h"
#include "player_server.h"
#include "program_run.h"
#include "support/gm_server_process.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

struct Fault {
    const char* name;
    json switches;
    bool offline = false;  // the device reports no network instead
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class GameFaultTest : public ::testing::TestWithParam<Fault> {
protected:
    TempFolder data, logs;
    GmServerProcess server{PlayerServerConfig(), GM_SERVER_BINARY};

    bool SetFaults(const json& faults) const {
        httplib::Client client("127.0.0.1", server.Port());
        auto answer = client.Post("/debug/faults", faults.dump(), "application/json");
        return answer && answer->status == 200;
    }
    json Rows(const std::string& table) const {
        httplib::Client client("127.0.0.1", server.Port());
        auto answer = client.Get(("/debug/reports?table=" + table).c_str());
        if (!answer || answer->status != 200) return json::array();
        return json::parse(answer->body)["rows"];
    }
    std::string WaitingProgress() const {
        Settings::Load(GAME_CONFIG_DIR "/game.json");
        Prefs::Open(data.Path());
        std::string text = Prefs::GetString("gmPlayerProgress");
        Prefs::Close();
        Settings::Reset();
        return text;
    }
    static std::string Read(const std::string& path) {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
};

}  // namespace

TEST_P(GameFaultTest, PlayGoesOnWithNoFrameHeldUpAndEveryReportArrivesOnceTheFaultEnds) {
    ASSERT_TRUE(SetFaults(GetParam().switches));
    const std::string offlineFlag = logs / "offline";
    if (GetParam().offline) std::ofstream(offlineFlag) << "";
    const pid_t game = StartProgram(
        GAME_BINARY,
        {"--headless", "--autoplay=4", "--seed=7", "--data=" + data.Path(), "--gm-url=" + server.Url(""),
         "--headless.waitForNetwork=false", "--net.offlineWhileExists=" + offlineFlag},
        logs / "out.txt", logs / "err.txt");
    ASSERT_GT(game, 0);
    // Two levels played while the fault is on: play went on however the requests of that time ended.
    const bool playedUnderTheFault = WaitForText(game, logs / "out.txt", "level 2 ");
    ASSERT_TRUE(SetFaults(json::object()));
    std::filesystem::remove(offlineFlag);
    ASSERT_EQ(WaitProgram(game), 0) << Read(logs / "err.txt");
    const std::string out = Read(logs / "out.txt");
    ASSERT_TRUE(playedUnderTheFault) << out;

    std::smatch m;
    const std::regex frames(
        R"(longest frame with requests outstanding: ([0-9.]+) ms \(frame \d+\) of (\d+) such )"
        R"(frames; with none: ([0-9.]+) ms \(frame \d+\) of \d+; longest network poll: ([0-9.]+) ms)");
    ASSERT_TRUE(std::regex_search(out, m, frames)) << out;
    std::printf(
        "%s: longest frame with requests outstanding %s ms of %s, with none %s ms, network poll %s ms\n",
        GetParam().name, m[1].str().c_str(), m[2].str().c_str(), m[3].str().c_str(), m[4].str().c_str());
    EXPECT_GT(std::stoi(m[2]), 0) << "no request was ever outstanding";
    // A poll that waited for the network would take as long as the fault holds an answer back or
    // a request's time-out (seconds); one that does not takes microseconds, whatever the load.
    EXPECT_LT(std::stod(m[4]), 1000.0) << out;
    EXPECT_NE(out.find("level 4 "), std::string::npos) << "the bot played on: " << out;

    std::vector<std::string> steps;
    for (const json& row : Rows("progress")) steps.push_back(row["step_name"]);
    EXPECT_EQ(steps, (std::vector<std::string>{"GameStart", "L001", "L002", "L003", "L004"}))
        << Rows("progress").dump();
    EXPECT_EQ(WaitingProgress(), "") << "a play still waiting to be sent";
    ASSERT_FALSE(Rows("session_data").empty()) << "the session entry of the first 30 s";
    for (const json& entry : Rows("session_data"))
        EXPECT_FALSE(entry["confirmed_ms"].is_null()) << entry.dump() << "\n" << Read(logs / "err.txt");
}

INSTANTIATE_TEST_SUITE_P(Faults, GameFaultTest,
                         ::testing::Values(Fault{"Hang", {{"hang", true}}}, Fault{"Reset", {{"reset", true}}},
                                           Fault{"Status500", {{"httpStatus", 500}}},
                                           Fault{"NonJson", {{"nonJson", true}}},
                                           Fault{"BareSuccessCode", {{"returnCode", 0}}},
                                           Fault{"Oversized", {{"oversizedBytes", 3 << 20}}},
                                           Fault{"OfflinePhase", json::object(), true}),
                         [](const auto& param) { return std::string(param.param.name); });
