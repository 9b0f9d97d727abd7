// The player on a data folder that fills up during play (a real 1 MiB tmpfs, filled to the last
// byte after the first level): the bot plays on level after level, the one error line says the
// values are kept in memory, and once space is freed the store, the journal and the log file
// take what was kept, up to the final save of a SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/settings.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "program_run.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// The coins of the journal's last line that has them: what the last save pass wrote.
int LastJournaledCoins(const std::string& journal) {
    int coins = -1;
    std::istringstream lines(journal);
    for (std::string text; std::getline(lines, text);) {
        const auto line = nlohmann::json::parse(text, nullptr, false);
        if (line.is_object() && line.contains("coins")) coins = line["coins"];
    }
    return coins;
}

}  // namespace

TEST(GameFullDisk, PlayGoesOnWhileTheDiskIsFullAndWhatWasKeptIsWrittenOnceThereIsSpace) {
    SmallDisk disk(1 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Failure();
    TempFolder logs;
    const std::string data = disk / "data", journal = disk / "journal.jsonl", logFile = disk / "game.log";
    const std::string out = logs / "out.txt", err = logs / "err.txt";
    // Offline (port 1 refuses at once): the progress of every level stays in the store to send.
    const pid_t game =
        StartProgram(GAME_BINARY,
                     {"--headless", "--autoplay", "--seed=5", "--data=" + data, "--gm-url=http://127.0.0.1:1",
                      "--journal.file=" + journal, "--log.file=" + logFile},
                     out, err);
    ASSERT_GT(game, 0);
    const bool played = WaitForText(game, out, "level 1 ");
    disk.Fill();
    const size_t levelsBefore = Count(ReadText(out), "\nlevel ");
    // Two more levels with the disk full, then one with space again.
    const bool playedFull = WaitForText(game, out, "level " + std::to_string(levelsBefore + 2) + " ");
    disk.Free();
    const bool playedAfter = WaitForText(game, out, "level " + std::to_string(levelsBefore + 3) + " ");
    ::kill(game, SIGTERM);
    const int exitCode = WaitProgram(game);
    const std::string errText = ReadText(err);
    ASSERT_TRUE(played && playedFull && playedAfter) << ReadText(out) << errText;
    EXPECT_EQ(exitCode, 0) << errText;

    EXPECT_EQ(Count(errText, "database or disk is full"), 1u) << "one line for the whole time: " << errText;
    EXPECT_EQ(Count(errText, "values are kept in memory"), 1u) << errText;
    EXPECT_EQ(Count(errText, "kept in memory are written"), 1u) << errText;
    // The journal and the log file fail only once their last page is full, if it fills up at all.
    EXPECT_LE(Count(errText, "cannot write the journal"), 1u) << errText;
    EXPECT_LE(Count(errText, "cannot write the log file"), 1u) << errText;
    EXPECT_EQ(Count(errText, "routine "), 0u) << "no routine died of it: " << errText;
    // The log file has the lines of the levels played while it was full.
    EXPECT_GE(Count(ReadText(logFile), "GameoverPanel"), levelsBefore + 3);

    Settings::Load(GAME_CONFIG_DIR "/game.json");  // the salt of the obscured values
    Prefs::Open(data);
    const int stored = ObscuredPrefs::GetInt("CurrencyAmount", -1);
    const std::string waiting = Prefs::GetString("gmPlayerProgress");
    Prefs::Close();
    Settings::Reset();
    EXPECT_EQ(stored, LastJournaledCoins(ReadText(journal))) << "the final save";
    EXPECT_GT(stored, 0);
    // Every level's play waits to be sent, none lost to the full disk.
    EXPECT_GE(Count(waiting, "\"stepName\":\"L0"), levelsBefore + 3) << waiting;
}
