// Written log lines: the level and a time (seconds since the start on stderr, the wall clock in
// the log file), while listeners keep getting the bare message.
#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

// The temporary stream lives until the end of the statement, long enough for its buffer to be
// copied. A file that cannot be opened yields an empty string, so a caller that expects text to be
// absent sees the same result whether the file is empty or was not created.
std::string ReadAll(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// Stderr goes to a file while it lives.
class StderrToFile {
public:
    // Works on the descriptor and not on the FILE, so output that goes straight to descriptor 2 is
    // caught as well. The flush comes first so that text still buffered goes to the old target.
    explicit StderrToFile(const std::string& path) : _path(path) {
        std::fflush(stderr);
        _saved = ::dup(STDERR_FILENO);
        // The "w" mode empties a file left by an earlier round of the same test.
        FILE* f = std::fopen(path.c_str(), "w");
        ::dup2(::fileno(f), STDERR_FILENO);
        // Closes only the descriptor that fopen made; the copy now standing as stderr keeps the
        // file open.
        std::fclose(f);
    }
    ~StderrToFile() { Restore(); }
    // Ends the capture for good: stderr is flushed and put back before the file is read, and later
    // output goes to the original target again.
    std::string Text() {
        Restore();
        return ReadAll(_path);
    }

private:
    std::string _path;
    int _saved = -1;
    // Runs from Text and again from the destructor; _saved < 0 marks that the work is done, so the
    // second call does nothing. The flush has to come before the switch, or buffered lines would
    // land on the original stderr and be missing from the file.
    void Restore() {
        if (_saved < 0) return;
        std::fflush(stderr);
        ::dup2(_saved, STDERR_FILENO);
        ::close(_saved);
        _saved = -1;
    }
};

// The process's local time zone, set from a POSIX TZ string for the test.
class TimeZone {
public:
    // The old value is copied into a string because the pointer from getenv may no longer be valid
    // after setenv. The C library's local-time functions take up a changed TZ for certain only
    // after tzset.
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) _old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // _old stays empty when TZ was not set, and then the variable is removed again. The last tzset
    // makes the restored zone take effect for the tests that follow.
    ~TimeZone() {
        if (_old.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", _old.c_str(), 1);
        ::tzset();
    }

private:
    std::string _old;
};

}  // namespace

// The seconds are right-aligned in eight characters with three decimals, rounded: 12.3456 becomes
// "  12.346". A longer number widens the field instead of losing digits, as 98765.432 does with
// nine.
TEST(LogLine, SinceStartShowsTheSecondsToTheMillisecondThenTheLevel) {
    EXPECT_EQ(LogLineSinceStart(LogType::Log, 0.0, "started"), "[   0.000] info: started");
    EXPECT_EQ(LogLineSinceStart(LogType::Warning, 12.3456, "slow frame"), "[  12.346] warning: slow frame");
    EXPECT_EQ(LogLineSinceStart(LogType::Error, 98765.4321, "lost"), "[98765.432] error: lost");
}

// A message of several lines (a server's answer among them) stays one entry: its line breaks and
// control characters are written as escapes, so no text starts a line that reads as an entry.
TEST(LogLine, AMessageIsOneLineWithItsBreaksAndControlCharactersEscaped) {
    struct Case {
        std::string message, written;
    };
    // The second message tries to start a line that looks like an entry of its own; with its \r\n
    // escaped it stays inside the first. Tab is the control character that passes through. The two
    // bytes of é, c3 and a9, are negative where char is signed, so a bare "less than 0x20" test
    // would wrongly escape them.
    const Case cases[] = {
        {"Initialization FAILED!\nresponseCode: 0\ntext: ",
         "Initialization FAILED!\\nresponseCode: 0\\ntext: "},
        {"answer\r\n[   0.001] info: forged", "answer\\r\\n[   0.001] info: forged"},
        {"bell\a and \x1b[2J", "bell\\x07 and \\x1b[2J"},
        {"a\ttab stays, as do \xc3\xa9 letters", "a\ttab stays, as do \xc3\xa9 letters"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogLineSinceStart(LogType::Error, 1.0, c.message), "[   1.000] error: " + c.written);
    // The tag inside the message is plain text: it neither replaces nor repeats the level word
    // written in front.
    EXPECT_EQ(LogLineSinceStart(LogType::Debug, 1.0, "[DEBUG] x"), "[   1.000] debug: [DEBUG] x");
}

TEST(LogLine, WallClockIsLocalTimeWithItsOffset) {
    // 2026-12-23 10:11:12.345 UTC.
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798020672345));
    struct Case {
        const char* tz;
        const char* line;
    };
    // POSIX TZ strings count the offset west of UTC, the reverse of the usual sign: CET-1 is one
    // hour east and prints +0100, EST5 is five hours west and prints -0500.
    const Case cases[] = {
        {"UTC0", "[2026-12-23T10:11:12.345+0000] error: disk full"},
        {"CET-1", "[2026-12-23T11:11:12.345+0100] error: disk full"},
        {"EST5", "[2026-12-23T05:11:12.345-0500] error: disk full"},
    };
    for (const Case& c : cases) {
        // Lives for one round of the loop, so each case starts again from the zone the process
        // had.
        TimeZone zone(c.tz);
        EXPECT_EQ(LogLineAt(LogType::Error, when, "disk full"), c.line) << c.tz;
    }
}

TEST(LogLine, TheSecondsCountFromTheProgramStart) {
    const double now = SecondsSinceProgramStart();
    EXPECT_GE(now, 0.0);
    EXPECT_LT(now, 60.0) << "a test process is younger than a minute";
}

TEST(Log, StderrAndFileLinesAreStampedWhileListenersGetTheBareMessage) {
    TempFolder folder;
    LogCapture capture;
    Log::SetFile(folder / "game.log");
    // Declared after the capture and the folder, so it is destroyed before them and stderr is back
    // in place before the folder that holds its file goes away.
    StderrToFile err(folder / "stderr.txt");
    Log::Warning("the disk is nearly full");
    Log::Plain("saved");
    Log::SetFile("");
    const std::string stderrText = err.Text();

    EXPECT_TRUE(std::regex_search(stderrText,
                                  std::regex(R"(^\[ *[0-9]+\.[0-9]{3}\] warning: the disk is nearly full\n)"
                                             R"(\[ *[0-9]+\.[0-9]{3}\] info: saved\n$)")))
        << stderrText;
    const std::string fileText = ReadAll(folder / "game.log");
    // Date, time, milliseconds and a numeric offset. The pattern checks only the shape, since the
    // real clock and the machine's zone decide the digits; WallClockIsLocalTimeWithItsOffset
    // checks the values.
    const std::string stamp =
        R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{4}\])";
    EXPECT_TRUE(std::regex_search(fileText, std::regex("^" + stamp + " warning: the disk is nearly full\n" +
                                                       stamp + " info: saved\n$")))
        << fileText;
    // An ASSERT because the lines below index the entries.
    ASSERT_EQ(capture.Entries().size(), 2u);
    EXPECT_EQ(capture.Entries()[0].text, "the disk is nearly full");
    EXPECT_EQ(capture.Entries()[1].text, "saved");
}

// Debug lines are for who asked: not on stderr nor in the file at the default level.
TEST(Log, DebugLinesAreWrittenOnlyWhenTheLeastLevelIsDebug) {
    TempFolder folder;
    // The first round runs at the default level, where the line must be missing, and the second at
    // Debug, where it must be there. One test thus shows that the level decides and that the
    // search text is right.
    for (LogType least : {LogType::Log, LogType::Debug}) {
        const bool shown = least == LogType::Debug;
        LogCapture capture;
        Log::SetStderrLevel(least);
        Log::SetFile(folder / "game.log");
        StderrToFile err(folder / "stderr.txt");
        Log::Debug("[DEBUG] [KesGm] : Progress Started: L001");
        const std::string stderrText = err.Text();
        Log::SetFile("");
        // The level belongs to the whole process, so it is put back before the checks and before
        // the next test.
        Log::SetStderrLevel(LogType::Log);
        const std::string fileText = ReadAll(folder / "game.log");
        EXPECT_EQ(stderrText.find("] debug: [DEBUG] [KesGm]") != std::string::npos, shown) << stderrText;
        EXPECT_EQ(fileText.find("] debug: [DEBUG] [KesGm]") != std::string::npos, shown) << fileText;
        EXPECT_EQ(capture.Count(LogType::Debug), 1u) << "listeners get every line";
        // Each round must find only its own lines in the file, whatever SetFile does with an
        // existing one.
        std::filesystem::remove(folder / "game.log");
    }
}

TEST(Log, MessagesBelowTheStderrLevelStayOffStderrButReachTheListeners) {
    TempFolder folder;
    LogCapture capture;
    Log::SetStderrLevel(LogType::Warning);
    StderrToFile err(folder / "stderr.txt");
    Log::Plain("frame done");
    Log::Error("cannot save");
    // Text comes before the level is reset, so both messages were written with Warning as the
    // least level.
    const std::string stderrText = err.Text();
    Log::SetStderrLevel(LogType::Log);

    EXPECT_EQ(stderrText.find("frame done"), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find("] error: cannot save"), std::string::npos) << stderrText;
    EXPECT_EQ(capture.Count(LogType::Log), 1u);
}
