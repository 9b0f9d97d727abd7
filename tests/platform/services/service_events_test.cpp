// The SDK stand-ins' record: every call as one JSON line in the data folder's events file, at most
// the last line lost to a kill, one clear error and no stop when the file cannot be written.
#include "platform/services/service_events.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/settings.h"
#include "platform/services/analytics_sdk.h"
#include "support/child_process.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

class ServiceEventsTest : public EngineTest {
protected:
    TempFolder data;

    ServiceEventsTest() {
        Settings::Set("data.dir", data.Path());
        Log::SetStderr(false);
    }
    ~ServiceEventsTest() override {
        Settings::Reset();
        Log::SetStderr(true);
    }

    // Reads the file without parsing, so that newlines can be counted even when a record is
    // damaged. Binary mode keeps the bytes as they are on disk.
    static std::string Text(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

}  // namespace

TEST_F(ServiceEventsTest, EveryCallIsLoggedAndAppendedAsOneJsonLineInTheDataFolder) {
    // Sent before `Initialize`, so it is recorded with `accepted` false rather than dropped. The
    // same call after it is accepted, as `events[3]` shows.
    GameAnalyticsSdk::NewDesignEvent("Early");
    GameAnalyticsSdk::SetCustomId("123456");
    GameAnalyticsSdk::Initialize();
    GameAnalyticsSdk::NewDesignEvent("Level:level_3:mode_hard");
    EngineAnalytics::CustomEvent(
        "Level",
        AnalyticsParameters{
            {"level", 3}, {"mode", std::string("hard")}, {"ratio", 0.5f}, {"won", true}, {"none", nullptr}});
    EngineAnalytics::CustomEvent("Plain", std::nullopt);

    EXPECT_EQ(ServiceEvents::FilePath(), data / ServiceEvents::FileName);
    const std::vector<json> events = ServiceEvents::Read();
    // Two calls before `Initialize`, that call itself and three after it. Index 2 is therefore the
    // initialization and is not looked at in detail.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], (json{{"service", "GameAnalyticsSdk"},
                               {"call", "newDesignEvent"},
                               {"eventId", "Early"},
                               {"accepted", false}}));
    EXPECT_EQ(events[1],
              (json{{"service", "GameAnalyticsSdk"}, {"call", "setCustomId"}, {"customId", "123456"}}));
    EXPECT_EQ(events[3]["eventId"], "Level:level_3:mode_hard");
    EXPECT_EQ(events[3]["accepted"], true);
    // Compared as text, so the order of the parameters counts as well as their values. 0.5 has an
    // exact float form and so prints without extra digits.
    EXPECT_EQ(events[4]["parameters"].dump(),
              R"({"level":3,"mode":"hard","ratio":0.5,"won":true,"none":null})");
    EXPECT_TRUE(events[5]["parameters"].is_null());
    EXPECT_EQ(ServiceEvents::ReadService(EngineAnalytics::ServiceName).size(), 2u);
    EXPECT_TRUE(log.Contains(LogType::Log, "[GameAnalyticsSdk] newDesignEvent {\"eventId\":\"Level:level_3"));
    const std::string text = Text(ServiceEvents::FilePath());
    // One newline per call shows that every record is terminated and that none is spread over
    // several lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
}

TEST_F(ServiceEventsTest, AKilledWriterLosesAtMostItsLastLineAndTheNextWriterStartsAfreshLine) {
    const std::string path = ServiceEvents::FilePath();
    const pid_t child = RunChild([] {
        // The padding makes each record longer than 300 bytes, so the kill is likely to come while
        // the file is well into many pages and a record may lie across a page boundary.
        const std::string padding(300, 'x');
        // The loop has no end of its own: the child writes until it is killed. The counter i lets
        // the parent check that no record is missing or out of order.
        for (int i = 0;; ++i)
            EngineAnalytics::CustomEvent("Burst", AnalyticsParameters{{"i", i}, {"pad", padding}});
        return 0;
    });
    auto lineCount = [&path] {
        const std::string text = Text(path);
        return std::count(text.begin(), text.end(), '\n');
    };
    while (lineCount() < 200) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(child, SIGKILL);
    // `WaitExit` gives a death by signal as the negative signal number. The wait also has to come
    // before the lines are counted, since the file could still grow while the child lives.
    EXPECT_EQ(WaitExit(child), -SIGKILL);

    // The kernel may cut the last write at a page boundary; every whole line before it reads.
    const auto wholeLines = lineCount();
    // A cut last record has no newline, so it is not in `wholeLines`, and the reader must leave it
    // out as well for the two numbers to agree.
    std::vector<json> events = ServiceEvents::Read(path);
    ASSERT_EQ(static_cast<long>(events.size()), wholeLines);
    for (size_t i = 0; i < events.size(); ++i) ASSERT_EQ(events[i]["parameters"]["i"], i);

    // If the file ends in a fragment, the writer must end that line first. Otherwise the new
    // record would be glued to it and both would be unreadable, and the count would not rise by
    // one.
    EngineAnalytics::CustomEvent("After", std::nullopt);
    events = ServiceEvents::Read(path);
    ASSERT_EQ(static_cast<long>(events.size()), wholeLines + 1);
    EXPECT_EQ(events.back()["eventName"], "After");
}

TEST_F(ServiceEventsTest, AReaderSkipsALineCutShort) {
    const std::string path = data / "cut.jsonl";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the read. A bad line in the middle must not end the reading: "y" comes after it and
    // is still found.
    std::ofstream(path)
        << "{\"service\":\"A\",\"call\":\"x\"}\nnot json\n{\"service\":\"A\",\"call\":\"y\"}\n{\"serv";
    const std::vector<json> events = ServiceEvents::Read(path);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["call"], "y");
    EXPECT_TRUE(ServiceEvents::Read(data / "missing.jsonl").empty());
}

TEST_F(ServiceEventsTest, ALineAppendedAfterACutOneIsKeptWhole) {
    // Builds the state after a kill by hand, so the broken tail is there on every run. The reader
    // then sees the first record, skips the fragment on its own line and finds "After".
    std::ofstream(ServiceEvents::FilePath()) << "{\"service\":\"A\",\"call\":\"x\"}\n{\"serv";
    EngineAnalytics::CustomEvent("After", std::nullopt);
    const std::vector<json> events = ServiceEvents::Read();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["eventName"], "After");
}

TEST_F(ServiceEventsTest, AnUnwritableEventsFileLogsOneClearErrorAndTheCallsGoOn) {
    struct Case {
        const char* name;
        std::function<bool(const TempFolder&)> makeUnwritable;  // false: not possible here
    };
    const Case cases[] = {
        {"read-only data folder",
         [](const TempFolder& folder) {
             ::chmod(folder.Path().c_str(), 0500);
             // A privileged user writes anyway.
             const bool refused = ::access(folder.Path().c_str(), W_OK) != 0;
             return refused;
         }},
        {"a folder where the file should be",
         [](const TempFolder& folder) { return fs::create_directory(folder / ServiceEvents::FileName); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Each case gets a new folder and so a new file path. The second expects an error of its
        // own, so the report made for the first path must not silence the next one.
        Settings::Set("data.dir", folder.Path());
        // The permissions are put back on this way out as well as at the end of the loop, so the
        // folder isn't left read-only when its owner goes out of scope.
        if (!c.makeUnwritable(folder)) {
            ::chmod(folder.Path().c_str(), 0700);
            continue;
        }
        log.Clear();
        for (int i = 0; i < 3; ++i) GameAnalyticsSdk::NewDesignEvent("Event" + std::to_string(i));
        // Three calls fail to write but give one error, while the ordinary log line still appears
        // for the last of them, "Event2".
        EXPECT_EQ(log.Count(LogType::Error), 1u);
        EXPECT_TRUE(log.Contains(LogType::Error,
                                 "Cannot write the service events file " + ServiceEvents::FilePath()));
        EXPECT_TRUE(log.Contains(LogType::Log, "[GameAnalyticsSdk] newDesignEvent {\"eventId\":\"Event2\""));
        ::chmod(folder.Path().c_str(), 0700);
    }
}

// Booleans are capitalised, null is empty text, and a whole float such as 1.0 loses its decimals.
// 0.5f and 0.1 go in as float and double, and the 64-bit case is too large for 32 bits, so a
// narrowed value would show.
TEST(AnalyticsValueText, EachKindHasItsDefaultTextForm) {
    struct Case {
        AnalyticsValue value;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, ""},
        {true, "True"},
        {false, "False"},
        {33, "33"},
        {int64_t{123456789012}, "123456789012"},
        {0.5f, "0.5"},
        {1.0f, "1"},
        {0.1, "0.1"},
        {std::string("hard"), "hard"},
    };
    for (const Case& c : cases) EXPECT_EQ(AnalyticsValueText(c.value), c.text);
}
