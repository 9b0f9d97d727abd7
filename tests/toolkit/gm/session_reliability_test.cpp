// Killed processes: runs of the GM client that play, watch ads and leave the app, each ended by
// SIGKILL at a random moment while gm-server refuses, delays or accepts. After a clean restart
// nothing that was stored is lost, nothing is counted twice, and entries arrive once by key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/core/log.h"
#include "support/child_process.h"
#include "toolkit/gm/gm_report_fixture.h"
#include "toolkit/gm/kes_gm_reporting.h"
#include "toolkit/gm/kes_gm_session_reporting.h"

namespace {

using json = nlohmann::json;

// What a child tells the parent around each stored change: intent before, done after.
struct Note {
    int32_t kind;  // 0 seconds, 1 impressions
    int32_t amount;
    int32_t done;  // 0 intent, 1 done
};

struct Tally {
    int intended[2] = {0, 0};
    int acked[2] = {0, 0};
};

// Writes every key of every session-data send to `fd`, one send per line.
EventSubscription RecordSentKeys(int fd) {
    return Log::MessageLogged.Subscribe([fd](LogType, const std::string& text) {
        const std::string marker = "Sending Session Data:\n";
        size_t at = text.find(marker);
        if (at == std::string::npos) return;
        json container = json::parse(text.substr(at + marker.size()), nullptr, false);
        std::string line;
        for (const auto& e : container.value("impressionDataList", json::array()))
            line += e["k"].get<std::string>() + " ";
        line += "\n";
        if (::write(fd, line.data(), line.size()) < 0) std::perror("keys");
    });
}

}  // namespace

TEST_F(GmReportTest, KilledRunsLoseNoStoredTimeOrImpressionsAndEntriesArriveOnceByKey) {
    constexpr int kRuns = 12;
    StartServer();
    const std::string keysFile = data / "sent-keys.txt";
    const int keysFd = ::open(keysFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(keysFd, 0);
    std::mt19937 random(20261223);
    Tally tally;
    int kills = 0;

    for (int run = 0; run < kRuns; ++run) {
        const json faults[] = {json::object(),
                               {{"httpStatus", 500}, {"remaining", 1}, {"endpoints", {"/updateSessionData"}}},
                               {{"delayMs", 150}, {"endpoints", {"/updateSessionData"}}},
                               {{"delayMs", 150}, {"endpoints", {"/updateSessionDataSuccess"}}}};
        SetFaults(faults[run % 4]);
        int notes[2];
        ASSERT_EQ(::pipe(notes), 0);
        const unsigned scriptSeed = random();
        pid_t child = RunChild([&] {
            ::close(notes[0]);
            RecordSentKeys(keysFd);
            auto note = [&](int kind, int amount, int done) {
                Note n{kind, amount, done};
                return ::write(notes[1], &n, sizeof n) == sizeof n;
            };
            StartGm();
            engine.SetPaused(true);
            std::mt19937 script(scriptSeed);
            // At most 20 s of play, so the 30 s interval never splits a stretch.
            for (int stretch = 0; stretch < 5; ++stretch) {
                for (int ads = script() % 3; ads > 0; --ads) {
                    note(1, 1, 0);
                    KesGm::Reporting()->SaveAdWatched(
                        ImpressionData("net", script() % 2 ? "banner" : "video", 1, 0.25f));
                    note(1, 1, 1);
                }
                const int seconds = 1 + static_cast<int>(script() % 4);
                engine.SetPaused(false);
                PumpFor(seconds);
                note(0, seconds, 0);
                engine.SetPaused(true);
                note(0, seconds, 1);
                PumpFor(0.5);
            }
            while (true) PumpFor(1);
            return 0;
        });
        ::close(notes[1]);
        // The kill lands after a few stretches of play are stored (none, for some runs), a
        // moment into what follows, however fast the machine runs them.
        const int stretches = static_cast<int>(random() % 4);
        Note n{};
        for (int stored = 0; stored < stretches && ::read(notes[0], &n, sizeof n) == sizeof n;) {
            (n.done ? tally.acked : tally.intended)[n.kind] += n.amount;
            stored += n.kind == 0 && n.done;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
        ::kill(child, SIGKILL);
        kills += WaitExit(child) == -SIGKILL;
        while (::read(notes[0], &n, sizeof n) == sizeof n)
            (n.done ? tally.acked : tally.intended)[n.kind] += n.amount;
        ::close(notes[0]);
    }

    // A clean start sends whatever the killed runs left.
    SetFaults(json::object());
    EventSubscription recording = RecordSentKeys(keysFd);
    StartGm();
    ASSERT_TRUE(Pump([] {
        return Prefs::GetString(KesGmSessionReporting::SentImpressionDataKey, "{}") == "{}" &&
               Prefs::GetString(KesGmSessionReporting::UpdatedSessionDataKeysKey).empty();
    }));
    Log::MessageLogged.Unsubscribe(recording);
    ::close(keysFd);

    std::map<std::string, int> sends;
    std::ifstream keys(keysFile);
    for (std::string key; keys >> key;) ++sends[key];
    int resends = 0;  // after a refusal or a kill; the server keeps one entry per key
    for (const auto& [key, count] : sends) resends += count - 1;

    json rows = Rows("session_data");
    std::set<std::string> found;
    int seconds = 0, impressions = 0, unconfirmed = 0;
    for (const auto& row : rows) {
        found.insert(row["key"].get<std::string>());
        seconds += row["duration"].get<int>();
        unconfirmed += row["confirmed_ms"].is_null();
        json inner = json::parse(row["impression_data"].get<std::string>());
        for (const auto& r : inner.value("impressionDataList", json::array()))
            impressions += r["c"].get<int>();
    }
    for (const auto& [key, count] : sends)
        EXPECT_TRUE(found.contains(key)) << "sent but never stored: " << key;

    std::printf(
        "session reliability: runs %d, kills %d, entries expected %zu, entries found %zu, resends of a key "
        "%d, "
        "unconfirmed %d; seconds stored %d <= found %d <= begun %d; impressions stored %d <= found %d <= "
        "begun %d\n",
        kRuns, kills, sends.size(), rows.size(), resends, unconfirmed, tally.acked[0], seconds,
        tally.intended[0], tally.acked[1], impressions, tally.intended[1]);
    EXPECT_EQ(kills, kRuns);
    EXPECT_EQ(rows.size(), sends.size());
    EXPECT_EQ(unconfirmed, 0);
    EXPECT_GE(seconds, tally.acked[0]) << "stored time lost";
    EXPECT_LE(seconds, tally.intended[0]) << "time counted twice";
    EXPECT_GE(impressions, tally.acked[1]) << "stored impressions lost";
    EXPECT_LE(impressions, tally.intended[1]) << "impressions counted twice";
    EXPECT_GT(tally.acked[0], 0) << "no run got far enough to store time";
}
