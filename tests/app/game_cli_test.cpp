// The player as a command-line tool: its help, option errors that name the option and the range,
// settings files and keys, screenshots that fail loudly, and a window without a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/render/png.h"
#include "program_run.h"
#include "support/temp_folder.h"

namespace {

const std::string kGame = GAME_BINARY;

// Headless runs need neither a display nor GL; the few that draw get SDL's offscreen driver.
// Each run keeps its stats in a data folder of its own (the game opens its store at boot, and
// two players on one folder refuse each other), unless the test names one.
ProgramRun Game(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {}) {
    TempFolder data;
    if (!env.contains("GAME_DATA_DIR")) env["GAME_DATA_DIR"] = data.Path();
    return RunProgram(kGame, args, env);
}

bool HasLine(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern, std::regex::multiline));
}

}  // namespace

TEST(GameCommandLine, HelpExitsZeroWithALinePerOptionItsDefaultAndTheScenes) {
    const ProgramRun run = Game({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    for (const char* option :
         {"--headless", "--autoplay", "--frames", "--screenshot", "--screenshot-frame", "--width", "--height",
          "--data", "--seed", "--gm-url", "--log-level", "--scene", "--config"})
        EXPECT_TRUE(HasLine(run.out, std::string("^  ") + option + " .*\\(default: [^)]+\\)$")) << option;
    for (const char* option : {"--help", "--version", "--set", "--list-settings"})
        EXPECT_TRUE(HasLine(run.out, std::string("^  (-h,)?") + option + " ")) << option;
    EXPECT_TRUE(HasLine(run.out, "^  game +\\S")) << "the scene catalog is listed, the game first";
    EXPECT_TRUE(HasLine(run.out, "^  demo +\\S"));
    EXPECT_TRUE(HasLine(run.out, "--section\\.key=VALUE"));
}

TEST(GameCommandLine, ListSettingsPrintsEveryKnownKeyWithWhatItSets) {
    const ProgramRun run = Game({"--list-settings"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* key :
         {"screen.width", "gm.url", "data.dir", "game.seed", "game.autoplayLevels", "assets.dir"})
        EXPECT_TRUE(HasLine(run.out, std::string("^  ") + key + " +\\S")) << key;
}

TEST(GameCommandLine, VersionPrintsTheProgramAndItsVersion) {
    const ProgramRun run = Game({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(HasLine(run.out, "^game [0-9]+\\.[0-9]+\\.[0-9]+$")) << run.out;
}

TEST(GameCommandLine, ABadValueNamesTheOptionAndTheAcceptedRangeAndRunsNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--frames=-1"}, "--frames: expected a whole number from 0 to 1000000000, got \"-1\""},
        {{"--frames", "ten"}, "--frames: expected a whole number from 0 to 1000000000, got \"ten\""},
        {{"--frames=1e3"}, "--frames: expected a whole number from 0 to 1000000000, got \"1e3\""},
        {{"--seed=4294967296"}, "--seed: expected a whole number from 0 to 4294967295, got \"4294967296\""},
        {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 4294967295, got \"-1\""},
        {{"--width=0"}, "--width: expected a whole number from 1 to 16384, got \"0\""},
        {{"--screenshot=x.png", "--screenshot-frame=0"},
         "--screenshot-frame: expected a whole number from 1 to 1000000000, got \"0\""},
        {{"--autoplay=lots"}, "--autoplay: expected a level count from 0 to 1000000 (or none for no limit)"},
        {{"--log-level=loud"}, "--log-level: loud not in {debug,info,log,warning,error}"},
        {{"--scene=nowhere"}, "--scene: nowhere not in {game,demo"},
        {{"--screenshot-frame=5"}, "--screenshot-frame requires --screenshot"},
        {{"--no-such-option"}, "The following argument was not expected: --no-such-option"},
        {{"--set", "novalue"}, "command line: --set expects key=value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames=1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = Game(args);
        EXPECT_EQ(run.exitCode, 2) << c.args.front();
        EXPECT_NE(run.err.find("game: " + c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.args.front() << ": nothing ran";
    }
}

TEST(GameCommandLine, AValueReadsTheSameAfterASpaceOrAnEqualsSignAndTheLastOneCounts) {
    for (const auto& args : {std::vector<std::string>{"--headless", "--frames", "3"},
                             std::vector<std::string>{"--headless", "--frames=3"},
                             std::vector<std::string>{"--headless", "--frames=50", "--frames", "3"}}) {
        const ProgramRun run = Game(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("ran 3 frames"), std::string::npos) << run.out;
    }
}

TEST(GameCommandLine, SeedAndAutoplayLevelsAreAccepted) {
    for (const auto& extra : {std::vector<std::string>{"--seed", "4294967295", "--autoplay"},
                              std::vector<std::string>{"--seed=0", "--autoplay=3"},
                              std::vector<std::string>{"--autoplay", "--log-level=warning"}}) {
        std::vector<std::string> args = {"--headless", "--frames=2"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramRun run = Game(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

TEST(GameCommandLine, AConfigFileThatDoesNotExistIsAnError) {
    TempFolder folder;
    const ProgramRun run = Game({"--headless", "--frames=1", "--config=" + (folder / "missing.json")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(
        run.err.find("game: --config: " + (folder / "missing.json") + ": cannot read the settings file"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

// A FIFO would hold the start for ever waiting for a writer, /dev/zero would be read for ever.
TEST(GameCommandLine, AConfigThatIsNotARegularFileIsAnErrorNamingItsKind) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    struct Case {
        std::string path;
        const char* kind;
    };
    const Case cases[] = {
        {folder / "folder", "a folder"},
        {folder / "fifo", "a FIFO"},
        {"/dev/zero", "a character device"},
    };
    for (const Case& c : cases) {
        TempFolder data;
        const ProgramRun run = RunProgram(kGame, {"--headless", "--frames=1", "--config=" + c.path},
                                          {{"GAME_DATA_DIR", data.Path()}}, std::chrono::seconds(60));
        EXPECT_EQ(run.exitCode, 2) << c.path << (run.exitCode == -SIGKILL ? ": it waited on the file" : "");
        EXPECT_NE(run.err.find("game: --config: " + c.path + ": cannot read the settings file (it is " +
                               c.kind + ", not a regular file)"),
                  std::string::npos)
            << run.err;
    }
}

TEST(GameCommandLine, AnUnknownSettingsKeyWarnsWithWhereItCameFromAndTheRunGoesOn) {
    TempFolder folder;
    const std::string config = folder / "game.json";
    std::ofstream(config) << R"({"screen": {"widht": 600, "height": 900}, "gm": {"gameId": 1}})";
    const ProgramRun run = Game({"--headless", "--frames=1", "--config=" + config, "--render.colour=red",
                                 "--set", "net.forceOffline=true"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.err, "warning: " + config +
                                     ": unknown setting \"screen\\.widht\" \\(did you mean "
                                     "\"screen\\.width\"\\?\\)$"))
        << run.err;
    EXPECT_TRUE(HasLine(run.err, "warning: command line: unknown setting \"render\\.colour\"$")) << run.err;
    EXPECT_EQ(run.err.find("screen.height"), std::string::npos) << "known keys draw no warning";
    EXPECT_EQ(run.err.find("net.forceOffline"), std::string::npos);
}

TEST(GameCommandLine, TheShippedSettingsAreFoundBesideTheExecutableWithoutAWarning) {
    const ProgramRun run = Game({"--headless", "--frames=1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string shipped =
        (std::filesystem::path(kGame).parent_path() / ".." / "share/ragdoll-blast/config/game.json")
            .lexically_normal()
            .string();
    EXPECT_TRUE(HasLine(run.err, "info: settings from " + shipped + "$")) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
}

TEST(GameCommandLine, AScreenshotThatCannotBeWrittenExitsNonZeroWithTheReasonBeforeRunning) {
    TempFolder folder;
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {folder / "no-such-folder/shot.png", "the folder " + (folder / "no-such-folder") + " does not exist"},
        {folder.Path(), folder.Path() + " is a folder"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Game({"--headless", "--frames=2", "--screenshot=" + c.path});
        EXPECT_EQ(run.exitCode, 1) << c.path;
        EXPECT_TRUE(HasLine(run.err, "error: cannot write the screenshot .*: " + c.reason + "$")) << run.err;
        EXPECT_EQ(run.out.find("ran "), std::string::npos) << "no frame ran";
    }
}

TEST(GameCommandLine, AScreenshotFrameThatTheRunNeverReachesExitsNonZero) {
    TempFolder folder;
    const std::string shot = "--screenshot=" + (folder / "shot.png");
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {{"--frames=3", shot, "--screenshot-frame=4"},
         "the screenshot frame 4 comes after the last frame \\(3\\)"},
        {{"--frames=0", shot}, "the screenshot frame 1 comes after the last frame \\(0\\)"},
        {{shot, "--screenshot-frame=601"}, "the screenshot frame 601 comes after the last frame \\(600\\)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = Game(args);
        EXPECT_EQ(run.exitCode, 1) << c.reason;
        EXPECT_TRUE(HasLine(run.err, "error: " + c.reason)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "shot.png"));
    }
}

TEST(GameCommandLine, AWindowWithoutADisplaySaysSoAndSuggestsHeadless) {
    const ProgramRun run = Game(
        {"--frames=1"},
        {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(HasLine(run.err, "error: no display .*run with --headless$")) << run.err;
}

// Draws through SDL's offscreen driver (labelled gl). Mesa leaves allocations behind at exit, so
// leak checking is off for the child.
TEST(GameCommandLine, AHeadlessScreenshotWritesThePngAtItsFrame) {
    TempFolder folder;
    const std::string shot = folder / "shot.png";
    const ProgramRun run = Game({"--headless", "--frames=3", "--screenshot=" + shot, "--screenshot-frame=2"},
                                {{"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.err, "info: screenshot written to " + shot + "$")) << run.err;
    const std::optional<PixelImage> image = ReadPng(shot);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 540);
    EXPECT_EQ(image->height, 960);
}

TEST(GameCommandLine, ABadLevelListOrLevelFileStopsTheStartWithTheFileAndTheField) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "assets/Levels");
    const std::string good =
        R"({"fieldShape": "Circle", "fieldRadius": 5, "sky": {"top": "#000000", "bottom": "#FFFFFF"},
            "characters": [{"position": [0, 0]}]})";
    struct Case {
        std::string list, level, error;
    };
    const Case cases[] = {
        {R"({"levels": []})", good, "Levels/LevelList.json: the level list has no entries"},
        {R"({"levels": ["One", "Two"]})", good,
         "Levels/LevelList.json: entry 2 \"Two\" has no usable level template"},
        {R"({"levels": ["One"]})", R"({"fieldShape": "Circle", "fieldRadius": 5})",
         "Levels/Level_One.json: field \"sky\": is missing"},
        {R"({"levels": ["One"]})", "not json at all", "Levels/Level_One.json: not JSON"},
        {R"({"levels": ["One"]})",
         R"({"fieldShape": "NGon", "nGonCorners": [[0, 1], [1, 0]], "sky": {"top": "#000000", "bottom": "#FFFFFF"},
             "characters": [{"position": [0, 0]}]})",
         "field \"nGonCorners\": an NGon field needs at least 3 corners"},
    };
    for (const Case& c : cases) {
        std::ofstream(folder / "assets/Levels/LevelList.json") << c.list;
        std::ofstream(folder / "assets/Levels/Level_One.json") << c.level;
        const ProgramRun run = Game({"--headless", "--frames=5", "--data=" + (folder / "data"),
                                     "--assets.dir=" + (folder / "assets")});
        EXPECT_EQ(run.exitCode, 1) << c.error;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("ran "), std::string::npos) << "nothing played";
    }
}
