// Progress reports from processes killed (SIGKILL) at random moments of a stream of level plays:
// after the restarts no finished play is lost, and none is counted twice (a batch sent again
// after a kill between the server's storing and the device's delete carries its key, and the
// server keeps one batch per key). GAME_PROGRESS_KILL_RUNS sets the killed runs (default 40) for
// a longer run by hand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "gm_backend_fixture.h"
#include "support/child_process.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/gm/kes_gm_player_progress.h"

namespace {

using Progress = KesGmPlayerProgress;

void Report(int fd, char mark, const std::string& key) {
    const std::string line = std::string(1, mark) + " " + key + "\n";
    if (::write(fd, line.data(), line.size()) < 0) ::_exit(20);  // one short write: atomic on a pipe
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

}  // namespace

class PlayerProgressKillTest : public GmBackendTest {
protected:
    // Plays levels for ever (or `plays` of them), telling the parent "B key" before each stop
    // and "A key" once the stop returned, that is once the play is in the store.
    int PlayStream(int fd, int plays) {
        Boot();
        if (!PumpUntilInitialized()) return 10;
        Progress& progress = *KesGm::PlayerProgress();
        for (int play = 0; plays < 0 || play < plays; ++play) {
            const int level = Prefs::GetInt(Progress::ProgressLevelKey, 1);
            const int status = level % 3 == 0 ? 0 : 1;  // every third level fails once
            const std::string key = fmt::format("L{:03d}{}", level, status);
            progress.StartProgress();
            engine.RunFor(2, 0.25);
            Report(fd, 'B', key);
            progress.StopProgress(status);
            Report(fd, 'A', key);
            // A few frames of real time, so kills land before, during and after the sends.
            for (int frame = 0; frame < 3; ++frame) {
                Http::WaitForActivity(2);
                engine.Step(kFrame);
            }
        }
        const bool drained = Pump([] {
            return !Prefs::HasKey(Progress::PlayerProgressKey) &&
                   !Prefs::HasKey(Progress::ProgressBatchKey) &&
                   !CoroutineController::IsCoroutineRunning(Progress::SendProgressKey);
        });
        return drained ? 0 : 11;
    }
};

TEST_F(PlayerProgressKillTest, KilledPlayStreamsLoseNoFinishedPlay) {
    StartServer();
    Prefs::Open(data.Path());
    Prefs::SetInt(Progress::ProgressGameStartKey, 1);
    Prefs::Close();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);

    std::mt19937 random(20261223);
    // Each run is killed a few stored plays in, before, during or after the sends that follow,
    // however fast the machine plays them.
    std::uniform_int_distribution<int> playsBeforeKill(2, 4);
    std::uniform_int_distribution<int> killAfterMs(0, 60);
    const char* runs = std::getenv("GAME_PROGRESS_KILL_RUNS");
    const int kKilledRuns = runs && std::atoi(runs) > 0 ? std::atoi(runs) : 40;
    int kills = 0;
    std::string lines;
    for (int run = 0; run < kKilledRuns; ++run) {
        pid_t child = RunChild([&] { return PlayStream(pipeFds[1], -1); });
        const int plays = playsBeforeKill(random);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (std::string told;
             std::count(told.begin(), told.end(), 'A') < plays && std::chrono::steady_clock::now() < limit;) {
            const std::string more = ReadAll(pipeFds[0]);
            told += more;
            lines += more;
            if (more.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        ::kill(child, SIGKILL);
        const int code = WaitExit(child);
        ASSERT_TRUE(code == -SIGKILL || code == 0) << "run " << run << " ended with " << code;
        if (code == -SIGKILL) ++kills;
        lines += ReadAll(pipeFds[0]);
    }
    pid_t last = RunChild([&] { return PlayStream(pipeFds[1], 3); });
    ASSERT_EQ(WaitExit(last), 0);
    lines += ReadAll(pipeFds[0]);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);

    // Plays by merge key: certainly stored ("A"), and in doubt (killed inside the stop).
    std::map<std::string, int> stored, inDoubt;
    std::istringstream in(lines);
    std::string mark, key;
    while (in >> mark >> key) {
        if (mark == "B")
            ++inDoubt[key];
        else
            --inDoubt[key], ++stored[key];
    }
    std::map<std::string, int64_t> found;
    const auto rows = Rows("progress");
    for (const auto& r : rows)
        found[r["step_name"].get<std::string>() + std::to_string(r["status"].get<int64_t>())] +=
            r["step_count"].get<int64_t>();

    int expected = 0, doubtful = 0, lost = 0, repeated = 0, arrived = 0;
    for (const auto& [k, n] : stored) expected += n;
    for (const auto& [k, n] : inDoubt) doubtful += n;
    std::map<std::string, bool> keys;
    for (const auto& [k, n] : stored) keys[k] = true;
    for (const auto& [k, n] : found) keys[k] = true;
    for (const auto& [k, unused] : keys) {
        const int64_t have = found.count(k) ? found[k] : 0;
        const int want = stored.count(k) ? stored[k] : 0;
        const int maybe = inDoubt.count(k) ? inDoubt[k] : 0;
        arrived += static_cast<int>(have);
        if (have < want) lost += static_cast<int>(want - have);
        if (have > want + maybe) repeated += static_cast<int>(have - want - maybe);
    }
    // Batches the server had stored and that came again, their answer lost to a kill.
    int64_t resent = 0;
    const auto batches = Rows("progress_batches");
    for (const auto& b : batches) resent += b["resent"].get<int64_t>();
    std::printf(
        "progress kill test: runs %d, kills %d, plays stored %d, plays in doubt %d, rows found %zu, "
        "plays found %d, plays lost %d, plays repeated %d, batches %zu, batches sent again %lld\n",
        kKilledRuns + 1, kills, expected, doubtful, rows.size(), arrived, lost, repeated, batches.size(),
        static_cast<long long>(resent));
    EXPECT_GT(kills, kKilledRuns / 2);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(repeated, 0);
    EXPECT_GT(expected, kKilledRuns);
}
