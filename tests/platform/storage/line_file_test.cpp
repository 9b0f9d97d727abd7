// Line files: a file past its cap is rotated with no line lost at the boundary; lines a full
// disk refuses are kept, the trouble is reported once, and they are written in order once the
// disk takes them again. The log file and the service events file are capped so.
#include "platform/storage/line_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/services/service_events.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Numbered(int i) { return "line " + std::to_string(i) + " " + std::string(40, 'x'); }

}  // namespace

TEST(LineFile, PastItsCapTheFileIsRotatedAndTheLastLinesAreAllThere) {
    TempFolder folder;
    const std::string path = folder / "events.jsonl";
    LineFile file({.path = path, .maxBytes = 1000});
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(file.Append(Numbered(i)));
    EXPECT_LE(fs::file_size(path), 1000u);
    EXPECT_LE(fs::file_size(path + ".1"), 1000u);
    EXPECT_FALSE(fs::exists(path + ".2"));
    std::vector<std::string> kept = Lines(path + ".1");
    for (const std::string& line : Lines(path)) kept.push_back(line);
    ASSERT_FALSE(kept.empty());
    // The newest lines, in order, none missing between the two files.
    const int first = 100 - static_cast<int>(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], Numbered(first + static_cast<int>(i)));
}

TEST(LineFile, LinesAFullDiskRefusesAreKeptAndWrittenInOrderOnceItTakesThem) {
    SmallDisk disk(256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Failure();
    std::vector<std::string> reports;
    const std::string path = disk / "journal.jsonl";
    LineFile file({.path = path, .report = [&](const std::string& problem) { reports.push_back(problem); }});
    ASSERT_TRUE(file.Append(Numbered(0)));
    disk.Fill();
    int last = 1;  // the file's own last page fills up first
    while (last < 10000 && file.Append(Numbered(last))) ++last;
    ASSERT_LT(last, 10000) << "the disk took every line";
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(file.Append(Numbered(++last)));
    ASSERT_EQ(reports.size(), 1u) << "one report for the run of failures";
    EXPECT_NE(reports[0].find("No space left on device"), std::string::npos) << reports[0];
    EXPECT_FALSE(file.Retry());

    disk.Free();
    EXPECT_TRUE(file.Append(Numbered(++last)));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], "") << "the recovery is reported once too";
    // A short write may have left a cut line, on a line of its own; every line is there whole.
    std::vector<std::string> lines = Lines(path);
    std::erase_if(lines, [](const std::string& line) {
        return line.size() < 6 || line != Numbered(std::atoi(line.c_str() + 5));
    });
    std::vector<std::string> expected;
    for (int i = 0; i <= last; ++i) expected.push_back(Numbered(i));
    EXPECT_EQ(lines, expected);
}

TEST(LineFile, TheLogFileAndTheServiceEventsFileAreCapped) {
    TempFolder folder;
    const std::string log = folder / "game.log";
    Log::SetStderr(false);
    Log::SetFile(log);
    const std::string message(4000, 'm');
    for (size_t written = 0; written < Log::MaxFileBytes + 100'000; written += message.size())
        Log::Plain(message);
    Log::SetFile("");
    Log::SetStderr(true);
    EXPECT_LE(fs::file_size(log), Log::MaxFileBytes);
    EXPECT_TRUE(fs::exists(log + ".1"));

    Settings::Set("data.dir", folder.Path());
    Log::SetStderr(false);
    for (size_t written = 0; written < ServiceEvents::MaxFileBytes + 100'000; written += message.size())
        ServiceEvents::Record("Test", "call", {{"text", message}});
    Log::SetStderr(true);
    EXPECT_LE(fs::file_size(ServiceEvents::FilePath()), ServiceEvents::MaxFileBytes);
    EXPECT_TRUE(fs::exists(ServiceEvents::FilePath() + ".1"));
    Settings::Reset();
}
