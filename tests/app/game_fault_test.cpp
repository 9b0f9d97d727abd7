// The player against a misbehaving gm-server: the bot plays four levels headless without waiting
// for answers (as a window does) while the server hangs, resets connections, answers 500, plain
// text, a bare success code or an oversized envelope, or the device has no network, for the
// first two real seconds. The game plays on with no frame held up by the network, and every
// report arrives once the fault ends (a confirmation still in flight at the end, by the next start).
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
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

constexpr double kFrameStepMs = 1000.0 / 60;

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
    static bool AllConfirmed(const json& entries) {
        return std::all_of(entries.begin(), entries.end(),
                           [](const json& entry) { return !entry["confirmed_ms"].is_null(); });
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
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(SetFaults(json::object()));
    std::filesystem::remove(offlineFlag);
    ASSERT_EQ(WaitProgram(game), 0) << Read(logs / "err.txt");
    const std::string out = Read(logs / "out.txt");

    std::smatch m;
    const std::regex frames(
        R"(longest frame with requests outstanding: ([0-9.]+) ms \(frame \d+\) of (\d+) such )"
        R"(frames; with none: ([0-9.]+) ms)");
    ASSERT_TRUE(std::regex_search(out, m, frames)) << out;
    const double busy = std::stod(m[1]), idle = std::stod(m[3]);
    std::printf("%s: longest frame with requests outstanding %.2f ms of %s, with none %.2f ms\n",
                GetParam().name, busy, m[2].str().c_str(), idle);
    EXPECT_GT(std::stoi(m[2]), 0) << "no request was ever outstanding";
    // A request that held up the frame would hold it for its wait or time-out, tens of ms to
    // seconds. The bound leaves room for what no request causes: the sanitizers make a level's
    // first frame longer than a step on their own, and a shared machine preempts a frame now and
    // then (the figures are printed above).
    EXPECT_LE(busy, std::max(3 * kFrameStepMs, 2 * idle)) << out;
    EXPECT_NE(out.find("level 4 "), std::string::npos) << "the bot played on: " << out;

    std::vector<std::string> steps;
    for (const json& row : Rows("progress")) steps.push_back(row["step_name"]);
    EXPECT_EQ(steps, (std::vector<std::string>{"GameStart", "L001", "L002", "L003", "L004"}))
        << Rows("progress").dump();
    EXPECT_EQ(WaitingProgress(), "") << "a play still waiting to be sent";
    ASSERT_FALSE(Rows("session_data").empty()) << "the session entry of the first 30 s";
    // An entry accepted in the run's last moments has its confirmation still in flight when the
    // run ends; the keys stay stored and the next start confirms them, as after a kill.
    if (!AllConfirmed(Rows("session_data"))) {
        const ProgramRun next =
            RunProgram(GAME_BINARY,
                       {"--headless", "--frames=120", "--data=" + data.Path(), "--gm-url=" + server.Url("")});
        ASSERT_EQ(next.exitCode, 0) << next.err;
    }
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
