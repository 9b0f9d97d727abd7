// The player killed at random moments of real play: the bot plays headless against gm-server,
// the process is SIGKILLed 1 to 90 s of game time into each run (a random moment of real time
// after its journal shows that far) and started again on the same data folder,
// with a run journal (the "journal.file" setting) saying what each save pass wrote and which
// reports waited in the store. After each kill the store must hold the last completed pass or
// the one in progress, never an older or unjournaled value; after a last run that drains, the
// server must hold every play and session entry the device stored, once.
// GAME_KILL_RUNS=N sets the number of killed runs (6 by default); the figures go to stdout.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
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

using nlohmann::json;

struct Stats {
    int coins = 0, level = 0;
    std::string weapons;
    bool operator==(const Stats&) const = default;
};

// What a kill loop checked; printed as the loop's figures.
struct Figures {
    int runs = 0, kills = 0, killedBeforeFirstFrame = 0, cutLines = 0;
    int storesChecked = 0, lastPassFound = 0, passInProgressFound = 0, storesLost = 0, storesUnjournaled = 0;
    double longestUnsavedPlay = 0;  // game seconds between the last completed pass and the kill
    int playsExpected = 0, playsFound = 0, playsLost = 0, playsRepeated = 0;
    int entriesExpected = 0, entriesFound = 0, entriesLost = 0, entriesRepeated = 0, entriesUnconfirmed = 0;
};

int KilledRuns() {
    const char* runs = std::getenv("GAME_KILL_RUNS");
    return runs ? std::max(1, std::atoi(runs)) : 6;
}

// Merged plays by step name and status ("L0011") in a stored text of waiting progress reports.
std::map<std::string, int> Plays(const std::string& text) {
    std::map<std::string, int> plays;
    const json stored = json::parse(text.empty() ? "{}" : text, nullptr, false);
    if (!stored.is_object() || !stored.contains("m_values")) return plays;
    for (const json& record : stored["m_values"])
        plays[record["stepName"].get<std::string>() + std::to_string(record["status"].get<int>())] +=
            record["stepCount"].get<int>();
    return plays;
}

// Session entries by key with their duration, in a stored text of entries waiting to be accepted.
void AddEntries(const std::string& text, std::map<std::string, int>& entries) {
    const json stored = json::parse(text.empty() ? "{}" : text, nullptr, false);
    if (!stored.is_object() || !stored.contains("impressionDataList")) return;
    for (const json& entry : stored["impressionDataList"]) entries[entry["k"]] = entry["d"];
}

class GameKillTest : public ::testing::Test {
protected:
    TempFolder data, logs;
    const std::string journalPath = logs / "journal.jsonl";
    GmServerProcess server{PlayerServerConfig(), GM_SERVER_BINARY};
    Figures figures;
    // The plays each step and status has seen stored, and what the journal saw last.
    std::map<std::string, int> playsStored, lastPlays;
    std::map<std::string, int> entriesStored;
    size_t journalRead = 0;  // lines of the journal already taken in
    bool lastLineCut = false;

    std::vector<std::string> Args(int seed, const std::string& autoplay) const {
        return {"--headless",
                autoplay,
                "--seed=" + std::to_string(seed),
                "--data=" + data.Path(),
                "--gm-url=" + server.Url(""),
                "--journal.file=" + journalPath};
    }

    // Starts the player, kills it `moment` after its journal shows `seconds` of game time (one
    // tick a second), and returns how it ended: the kill lands at a point of play whatever the
    // machine's speed.
    int RunAndKill(int seed, int seconds, std::chrono::milliseconds moment) {
        const pid_t pid =
            StartProgram(GAME_BINARY, Args(seed, "--autoplay"), logs / "out.txt", logs / "err.txt");
        if (pid < 0) return -1000;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (TicksOfThisRun() < seconds && std::chrono::steady_clock::now() < limit) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(moment);
        ::kill(pid, SIGKILL);
        return WaitProgram(pid);
    }
    int TicksOfThisRun() const {
        std::ifstream in(journalPath);
        size_t n = 0;
        int ticks = 0;
        for (std::string text; std::getline(in, text); ++n)
            if (n >= journalRead && text.find("\"event\":\"tick\"") != std::string::npos) ++ticks;
        return ticks;
    }

    // The journal's lines of the runs not taken in yet. A kill may cut the line being written
    // (a write can stop at a page boundary); such a line must be a run's last.
    std::vector<json> NewJournalLines() {
        std::ifstream in(journalPath);
        std::vector<json> lines;
        size_t n = 0;
        for (std::string text; std::getline(in, text); ++n) {
            if (n < journalRead) continue;
            json line = json::parse(text, nullptr, false);
            if (line.is_discarded()) {
                ++figures.cutLines;
                lastLineCut = true;
                continue;
            }
            EXPECT_TRUE(!lastLineCut || line["event"] == "start") << "a journal line cut mid-run: " << text;
            lastLineCut = false;
            lines.push_back(std::move(line));
        }
        journalRead = n;
        return lines;
    }

    Stats Store() const {
        Settings::Load(GAME_CONFIG_DIR "/game.json");  // the salt of the obscured values
        Prefs::Open(data.Path());
        Stats stored{ObscuredPrefs::GetInt("CurrencyAmount", -1), ObscuredPrefs::GetInt("PlayerLevel", -1),
                     ObscuredPrefs::GetString("OpenWeaponIds", "")};
        Prefs::Close();
        Settings::Reset();
        return stored;
    }

    static Stats StatsOf(const json& line) {
        if (!line.contains("coins")) return {-1, -1, ""};
        return {line["coins"], line["level"], line["weapons"]};
    }

    // Takes in one run's journal: its stored plays and session entries, and, for a killed run,
    // whether the store after the kill holds the last completed pass or the one in progress.
    void TakeRun(const std::vector<json>& lines, bool killed) {
        std::vector<Stats> passes;  // the start's stats, then each pass that wrote
        size_t lastDone = 0;
        double lastSavedAt = 0, lastSeenAt = 0;
        for (const json& line : lines) {
            const std::string event = line["event"];
            lastSeenAt = line.value("t", lastSeenAt);
            if (event == "start") {
                passes = {StatsOf(line)};
                lastDone = 0;
                lastSavedAt = lastSeenAt;
                TakePlays(Plays(line["progress"]));
                AddEntries(line["sessions"], entriesStored);
            } else if (event == "saving") {
                passes.push_back(StatsOf(line));
            } else if (event == "saved") {
                lastDone = passes.size() - 1;
                lastSavedAt = lastSeenAt;
            } else if (event == "progress") {
                TakePlays(Plays(line["text"]));
            } else if (event == "sessions") {
                AddEntries(line["text"], entriesStored);
            }
        }
        if (!killed) return;
        if (passes.empty()) {
            ++figures.killedBeforeFirstFrame;  // nothing of the store was touched yet
            return;
        }
        figures.longestUnsavedPlay = std::max(figures.longestUnsavedPlay, lastSeenAt - lastSavedAt);
        // The save timer's 15 s, plus the frame the pass runs in.
        EXPECT_LE(lastSeenAt - lastSavedAt, 15.05) << "more play unsaved than a save interval";
        const Stats found = Store();
        ++figures.storesChecked;
        for (size_t i = passes.size(); i-- > 0;) {
            if (!(passes[i] == found)) continue;
            if (i > lastDone)
                ++figures.passInProgressFound;
            else if (i == lastDone)
                ++figures.lastPassFound;
            else
                ++figures.storesLost;
            return;
        }
        ++figures.storesUnjournaled;
        ADD_FAILURE() << "the store holds what no pass wrote: " << found.coins << " coins, level "
                      << found.level << ", weapons " << found.weapons;
    }

    // A text of waiting plays: what rose since the last text was stored since (a play that
    // finished), and a text read at a start may show plays its killed run stored unseen.
    void TakePlays(const std::map<std::string, int>& now) {
        for (const auto& [key, count] : now) {
            const int before = lastPlays.contains(key) ? lastPlays.at(key) : 0;
            if (count > before) playsStored[key] += count - before;
        }
        lastPlays = now;
    }

    json Rows(const std::string& table) const {
        httplib::Client client("127.0.0.1", server.Port());
        auto answer = client.Get(("/debug/reports?table=" + table).c_str());
        if (!answer || answer->status != 200) return json::array();
        return json::parse(answer->body)["rows"];
    }

    void CountServerRecords() {
        std::map<std::string, int> playsFound;
        for (const json& row : Rows("progress"))
            playsFound[row["step_name"].get<std::string>() + std::to_string(row["status"].get<int>())] +=
                row["step_count"].get<int>();
        std::set<std::string> keys;
        for (const auto& [key, count] : playsStored) keys.insert(key);
        for (const auto& [key, count] : playsFound) keys.insert(key);
        for (const std::string& key : keys) {
            const int expected = playsStored[key], found = playsFound[key];
            figures.playsExpected += expected;
            figures.playsFound += found;
            figures.playsLost += std::max(0, expected - found);
            figures.playsRepeated += std::max(0, found - expected);
        }
        std::map<std::string, int> entriesFound;
        for (const json& row : Rows("session_data")) {
            ++figures.entriesFound;
            if (row["confirmed_ms"].is_null()) ++figures.entriesUnconfirmed;
            // A key twice, or the same time under another key, counts as repeated.
            if (entriesFound.contains(row["key"]) || !entriesStored.contains(row["key"]))
                ++figures.entriesRepeated;
            entriesFound[row["key"]] = row["duration"];
        }
        figures.entriesExpected = static_cast<int>(entriesStored.size());
        for (const auto& [key, duration] : entriesStored)
            if (!entriesFound.contains(key) || entriesFound[key] != duration) ++figures.entriesLost;
    }

    void Print() const {
        const Figures& f = figures;
        std::printf(
            "kill loop: %d runs, %d kills (%d before the first frame, %d journal lines cut)\n"
            "stores after a kill: %d checked, %d the last completed pass, %d the pass in progress, %d older "
            "(lost), "
            "%d unjournaled; longest unsaved play %.2f s\n"
            "plays: %d expected, %d found, %d lost, %d repeated\n"
            "session entries: %d expected, %d found, %d lost, %d repeated, %d unconfirmed\n",
            f.runs, f.kills, f.killedBeforeFirstFrame, f.cutLines, f.storesChecked, f.lastPassFound,
            f.passInProgressFound, f.storesLost, f.storesUnjournaled, f.longestUnsavedPlay, f.playsExpected,
            f.playsFound, f.playsLost, f.playsRepeated, f.entriesExpected, f.entriesFound, f.entriesLost,
            f.entriesRepeated, f.entriesUnconfirmed);
    }
};

}  // namespace

TEST_F(GameKillTest, KilledPlayKeepsTheLastSavePassAndEveryStoredReportArrivesOnce) {
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> killAtSecond(1, 90);
    std::uniform_int_distribution<int> killAfterMs(0, 20);
    const int runs = KilledRuns();
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE("killed run " + std::to_string(run));
        const int second = killAtSecond(random);
        const int ended = RunAndKill(run, second, std::chrono::milliseconds(killAfterMs(random)));
        ++figures.runs;
        ASSERT_EQ(ended, -SIGKILL) << "the run ended before its kill";
        ++figures.kills;
        TakeRun(NewJournalLines(), true);
        if (HasFatalFailure()) break;
    }
    // One level without a kill: what the store still holds goes out, and the run ends.
    const ProgramRun drain = RunProgram(GAME_BINARY, Args(runs + 1, "--autoplay=1"));
    ++figures.runs;
    ASSERT_EQ(drain.exitCode, 0) << drain.err;
    EXPECT_EQ(drain.err.find("damaged"), std::string::npos) << drain.err;
    TakeRun(NewJournalLines(), false);
    CountServerRecords();
    Print();

    EXPECT_EQ(figures.storesLost, 0);
    EXPECT_EQ(figures.storesUnjournaled, 0);
    EXPECT_GT(figures.playsExpected, 1) << "the runs play levels";
    EXPECT_EQ(figures.playsLost, 0);
    EXPECT_EQ(figures.playsRepeated, 0);
    EXPECT_EQ(figures.entriesLost, 0);
    EXPECT_EQ(figures.entriesRepeated, 0);
    EXPECT_EQ(figures.entriesUnconfirmed, 0);
}
