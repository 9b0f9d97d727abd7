// KesLog: the line format, the channel per level (debug lines on a channel of their own), the minimum-level
// filter and the master switch.
#include <gtest/gtest.h>

#include "platform/core/settings.h"
#include "support/engine_fixture.h"
#include "toolkit/utils/kes_log.h"

namespace {

// Checks how KesLog builds a line, which channel it goes to and when it is dropped. The fixture
// turns on the static debug switch and captures the engine log; tests then write through a logger
// and compare the captured entries. Two filters are covered separately: the switch shared by all
// loggers, and the minimum level of one logger.
class KesLogTest : public ::testing::Test {
protected:
    KesLogTest() { KesLog::SetDebugModeOn(true); }
    LogCapture log;
};

enum class Call { Debug, Info, Warning, Error };

// Turns a level held as table data into a call of the matching method, so that one loop can cover
// all four.
void Emit(const KesLog& logger, Call call, const std::string& text, const std::string& prefix) {
    switch (call) {
        case Call::Debug:
            logger.Debug(text, prefix);
            break;
        case Call::Info:
            logger.Info(text, prefix);
            break;
        case Call::Warning:
            logger.Warning(text, prefix);
            break;
        case Call::Error:
            logger.Error(text, prefix);
            break;
    }
}

}  // namespace

TEST_F(KesLogTest, LinesCarryComponentTagMethodTagAndGoToTheChannelOfTheirLevel) {
    struct Case {
        std::string component, prefix;
        Call call;
        LogType channel;
        std::string line;
    };
    // A line is an optional "[DEBUG] ", then the component as "[Nav] ", then the method as
    // "[Close]", then ": " and the text. An empty part drops its brackets but the colon stays:
    // component "Nav" without a method gives "[Nav] : ", and a debug line with neither gives
    // "[DEBUG] : ".
    const Case cases[] = {
        {"KesGm", "Initialize", Call::Error, LogType::Error, "[KesGm] [Initialize]: Already initialized!"},
        {"KesGm", "", Call::Error, LogType::Error, "[KesGm] : Already initialized!"},
        {"", "", Call::Debug, LogType::Debug, "[DEBUG] : Already initialized!"},
        {"Nav", "Close", Call::Debug, LogType::Debug, "[DEBUG] [Nav] [Close]: Already initialized!"},
        {"Nav", "Close", Call::Info, LogType::Log, "[Nav] [Close]: Already initialized!"},
        {"Nav", "", Call::Warning, LogType::Warning, "[Nav] : Already initialized!"},
        {"", "Open", Call::Info, LogType::Log, "[Open]: Already initialized!"},
    };
    for (const Case& c : cases) {
        log.Clear();
        Emit(KesLog(c.component, DebugLevels::None), c.call, "Already initialized!", c.prefix);
        // An assertion, because the checks below read entry 0.
        ASSERT_EQ(log.Entries().size(), 1u) << c.line;
        EXPECT_EQ(log.Entries()[0].type, c.channel) << c.line;
        EXPECT_EQ(log.Entries()[0].text, c.line);
    }
}

TEST_F(KesLogTest, MinimumLevelLetsThroughOnlyMessagesAtOrAboveIt) {
    struct Case {
        DebugLevels minimum;
        std::vector<std::string> emitted;
    };
    // None and Debug both let everything through. Exception and Error both leave only errors, and
    // Special silences even those.
    const Case cases[] = {
        {DebugLevels::None, {"d", "i", "w", "e"}},
        {DebugLevels::Debug, {"d", "i", "w", "e"}},
        {DebugLevels::Info, {"i", "w", "e"}},
        {DebugLevels::Warning, {"w", "e"}},
        {DebugLevels::Exception, {"e"}},
        {DebugLevels::Error, {"e"}},
        {DebugLevels::Special, {}},
    };
    for (const Case& c : cases) {
        log.Clear();
        KesLog logger("", DebugLevels::None);
        logger.SetDebugLevel(c.minimum);
        logger.Debug("d");
        logger.Info("i");
        logger.Warning("w");
        logger.Error("e");
        std::vector<std::string> texts;
        // Cuts off everything up to the first ": ", so "[DEBUG] : d" and ": i" come out as "d" and
        // "i".
        for (const auto& e : log.Entries()) texts.push_back(e.text.substr(e.text.find(": ") + 2));
        EXPECT_EQ(texts, c.emitted) << static_cast<int>(c.minimum);
    }
}

TEST_F(KesLogTest, NothingIsWrittenWhileDebugModeIsOff) {
    KesLog::SetDebugModeOn(false);
    // The level None would let every message through, so the empty log is due to the switch alone.
    KesLog logger("Quiet", DebugLevels::None);
    logger.Debug("d");
    logger.Info("i");
    logger.Warning("w");
    logger.Error("e");
    EXPECT_TRUE(log.Entries().empty());
}

// A program turns the toolkit's lines on with its settings, unless they say false; the engine
// log's levels then choose what is shown.
TEST(KesLogSwitch, DebugModeIsOffAtStartAndTheSettingsTurnItOnUnlessTheySayFalse) {
    // A plain TEST without the fixture, whose constructor would already have turned the switch on.
    EXPECT_FALSE(KesLog::IsDebugModeOn());
    KesLog::ApplySettings();
    EXPECT_TRUE(KesLog::IsDebugModeOn());
    const char* argv[] = {"game", "--log.debugMode=false"};
    Settings::ParseCommandLine(2, argv);
    KesLog::ApplySettings();
    EXPECT_FALSE(KesLog::IsDebugModeOn());
}

TEST_F(KesLogTest, ComponentNameReadsAsTheTagAndIsWrittenBare) {
    KesLog logger("Stats", DebugLevels::None);
    // The getter returns the tag with its brackets and trailing space, ready to put before a line,
    // while the setter takes the bare name. An empty name gives an empty tag, not empty brackets.
    EXPECT_EQ(logger.ComponentName(), "[Stats] ");
    logger.SetComponentName("");
    EXPECT_EQ(logger.ComponentName(), "");
    logger.SetComponentName("Store");
    logger.Warning("x");
    EXPECT_EQ(log.Entries().back().text, "[Store] : x");
}
