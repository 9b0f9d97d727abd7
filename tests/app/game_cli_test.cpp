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

#include "platform/core/settings.h"
#include "platform/render/png.h"
#include "program_run.h"
#include "support/temp_folder.h"

namespace {

// The tests start the built game as a child process and judge it from outside, by its exit code
// and what it printed. Game supplies a fresh data folder and HasLine looks for a line by regular
// expression; tests that need another binary call RunProgram themselves. Exit code 2 stands for a
// refused command line or setting, 1 for a start or run that failed for another reason, and 0 for
// a run that finished. Standard output that is empty, or lacks "ran ", shows that no frame was
// played. Several tests loop over a table of cases, each with its own process.
const std::string kGame = GAME_BINARY;

// Headless runs need neither a display nor GL; the few that draw get SDL's offscreen driver.
// Each run keeps its stats in a data folder of its own (the game opens its store at boot, and
// two players on one folder refuse each other), unless the test names one.
ProgramRun Game(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {},
                std::optional<std::chrono::milliseconds> limit = std::nullopt) {
    // Lives until the function returns, so the folder outlasts the child that uses it.
    TempFolder data;
    // Asks whether the key is there, not whether it has a value, so a test that passes
    // std::nullopt for it is left alone too.
    if (!env.contains("GAME_DATA_DIR")) env["GAME_DATA_DIR"] = data.Path();
    return RunProgram(kGame, args, env, limit);
}

// The multiline flag lets ^ and $ match at each line break, so a pattern can pin one whole line of
// a longer output. The pattern is a regular expression: callers escape the dots and brackets that
// must be taken literally.
bool HasLine(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern, std::regex::multiline));
}

}  // namespace

TEST(GameCommandLine, HelpExitsZeroWithALinePerOptionItsDefaultAndTheScenes) {
    const ProgramRun run = Game({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // Help that was asked for is a result, so it goes to standard output and leaves the error
    // stream empty.
    EXPECT_EQ(run.err, "");
    // These take a value, so each line must end with a default in brackets. The options in the
    // next loop are held only to being listed, with or without a short form such as "-h," in
    // front.
    for (const char* option :
         {"--headless", "--autoplay", "--frames", "--screenshot", "--screenshot-frame", "--width", "--height",
          "--data", "--seed", "--gm-url", "--log-level", "--scene", "--config"})
        EXPECT_TRUE(HasLine(run.out, std::string("^  ") + option + " .*\\(default: [^)]+\\)$")) << option;
    for (const char* option : {"--help", "--version", "--set", "--list-settings"})
        EXPECT_TRUE(HasLine(run.out, std::string("^  (-h,)?") + option + " ")) << option;
    // The \S asks for a description after the name; a bare name would not match.
    EXPECT_TRUE(HasLine(run.out, "^  game +\\S")) << "the scene catalog is listed, the game first";
    EXPECT_TRUE(HasLine(run.out, "^  demo +\\S"));
    EXPECT_TRUE(HasLine(run.out, "--section\\.key=VALUE"));
}

TEST(GameCommandLine, ListSettingsPrintsEveryKnownKeyWithWhatItSets) {
    const ProgramRun run = Game({"--list-settings"});
    EXPECT_EQ(run.exitCode, 0);
    // The keys go into the pattern unescaped, where a dot matches any character and so also
    // itself.
    for (const char* key :
         {"screen.width", "gm.url", "data.dir", "game.seed", "game.autoplayLevels", "assets.dir"})
        EXPECT_TRUE(HasLine(run.out, std::string("^  ") + key + " +\\S")) << key;
}

TEST(GameCommandLine, VersionPrintsTheProgramAndItsVersion) {
    const ProgramRun run = Game({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // Three groups of digits and nothing after them: a suffix behind the last number would fail
    // the match.
    EXPECT_TRUE(HasLine(run.out, "^ragdoll-blast [0-9]+\\.[0-9]+\\.[0-9]+$")) << run.out;
}

TEST(GameCommandLine, ABadValueNamesTheOptionAndTheAcceptedRangeAndRunsNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Several values sit just past a limit: 4294967296 is one more than the largest 32-bit seed,
    // 8193 one more than the largest height, and 0 one less than the smallest width. "1e3" must
    // not be read as 1 or as 1000, and a "-1" given as a separate argument must be taken as the
    // seed's value, not as an option.
    const Case cases[] = {
        {{"--frames=-1"}, "--frames: expected a whole number from 0 to 1000000000, got \"-1\""},
        {{"--frames", "ten"}, "--frames: expected a whole number from 0 to 1000000000, got \"ten\""},
        {{"--frames=1e3"}, "--frames: expected a whole number from 0 to 1000000000, got \"1e3\""},
        {{"--seed=4294967296"}, "--seed: expected a whole number from 0 to 4294967295, got \"4294967296\""},
        {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 4294967295, got \"-1\""},
        {{"--width=0"}, "--width: expected a whole number from 1 to 8192, got \"0\""},
        {{"--height=8193"}, "--height: expected a whole number from 1 to 8192, got \"8193\""},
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
        // Should a bad value slip through, the run is short and ends by itself, and the checks
        // below fail. For the --frames cases this puts the option on the line twice, and the
        // later, bad one must be the one reported.
        std::vector<std::string> args = {"--headless", "--frames=1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = Game(args);
        EXPECT_EQ(run.exitCode, 2) << c.args.front();
        // A plain search, as the messages hold brackets and dots. The one for --scene stops after
        // "demo", so a longer scene catalog still passes.
        EXPECT_NE(run.err.find("ragdoll-blast: " + c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.args.front() << ": nothing ran";
    }
}

// A setting's value is checked at start against the key's range whichever way it came, with
// the exit code of a bad command line; nothing runs.
TEST(GameCommandLine, ASettingOutOfItsRangeStopsTheStartNamingWhereItCameFromAndTheRange) {
    // The expected text becomes part of a regular expression, which is why the brackets in the
    // bool case are escaped.
    struct Case {
        std::string key, value, expected;
    };
    // Every ordered comparison with nan is false, so a check written as "below the minimum or
    // above the maximum" would let it through; it is tried on whole-number keys as well as on
    // fractional ones.
    const Case cases[] = {
        {"screen.dpi", "nan", "a number from 1 to 2000"},
        {"screen.vSyncCount", "99", "a whole number from 0 to 4"},
        {"gm.reportTimeoutSeconds", "nan", "a whole number from 1 to 3600"},
        {"att.answerDelay", "nan", "a number from 0 to 3600"},
        {"screen.width", "0", "a whole number from 1 to 8192"},
        {"screen.width", "100000", "a whole number from 1 to 8192"},
        {"screen.height", "abc", "a whole number from 1 to 8192"},
        {"crowd.characters", "201", "a whole number from 0 to 200"},
        {"render.msaa", "-1", "a whole number from 0 to 16"},
        {"screen.fullScreen", "maybe", "a bool \\(true/false, 1/0, yes/no, on/off\\)"},
    };
    // Ten cases by three sources make thirty runs, and the message must name the right source in
    // each.
    enum class Source { File, Environment, CommandLine };
    TempFolder folder;
    const std::string config = folder / "game.json";
    for (const Case& c : cases) {
        for (Source source : {Source::File, Source::Environment, Source::CommandLine}) {
            std::vector<std::string> args = {"--headless", "--frames=1"};
            std::map<std::string, std::optional<std::string>> env;
            std::string from;
            // The file nests a key under its section, so "screen.dpi" is split into "screen" and
            // "dpi"; the other two sources use the key whole.
            const size_t dot = c.key.find('.');
            const std::string section = c.key.substr(0, dot), name = c.key.substr(dot + 1);
            // Taken from the game's own mapping, so the test does not keep a second copy of the
            // naming rule.
            const std::string variable = Settings::EnvironmentName(c.key);
            switch (source) {
                case Source::File:
                    // The stream is a temporary that closes at the end of the statement, so the
                    // text is on disk before the game starts. Opening it again empties the file of
                    // the case before. The value is written as a JSON string, since nan and abc
                    // could not stand there as numbers.
                    std::ofstream(config)
                        << "{\"" << section << "\": {\"" << name << "\": \"" << c.value << "\"}}";
                    args.push_back("--config=" + config);
                    from = config;
                    break;
                case Source::Environment:
                    env[variable] = c.value;
                    from = "environment variable " + variable;
                    break;
                case Source::CommandLine:
                    args.push_back("--" + c.key + "=" + c.value);
                    from = "command line";
                    break;
            }
            const ProgramRun run = Game(args, env);
            EXPECT_EQ(run.exitCode, 2) << c.key << "=" << c.value << " from " << from;
            // Only the dots of the source are escaped: enough for a path or a variable name
            // without other special characters. The closing $ makes sure that nothing follows the
            // quoted value.
            EXPECT_TRUE(
                HasLine(run.err, "^ragdoll-blast: " + std::regex_replace(from, std::regex("[.]"), "\\.") +
                                     ": key \"" + c.key + "\": expected " + c.expected + ", got \"" +
                                     c.value + "\"$"))
                << run.err;
            EXPECT_EQ(run.out, "") << "nothing ran";
        }
    }
}

TEST(GameCommandLine, AValueReadsTheSameAfterASpaceOrAnEqualsSignAndTheLastOneCounts) {
    // The third case mixes both forms: 50 comes first and 3 after it, and the run must be 3 frames
    // long.
    for (const auto& args : {std::vector<std::string>{"--headless", "--frames", "3"},
                             std::vector<std::string>{"--headless", "--frames=3"},
                             std::vector<std::string>{"--headless", "--frames=50", "--frames", "3"}}) {
        const ProgramRun run = Game(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("ran 3 frames"), std::string::npos) << run.out;
    }
}

TEST(GameCommandLine, SeedAndAutoplayLevelsAreAccepted) {
    // 0 and 4294967295 are the two ends of the seed's range, and both must pass. A bare --autoplay
    // has no value, whether it ends the line or another option follows, which must not be
    // swallowed as its level count.
    for (const auto& extra : {std::vector<std::string>{"--seed", "4294967295", "--autoplay"},
                              std::vector<std::string>{"--seed=0", "--autoplay=3"},
                              std::vector<std::string>{"--autoplay", "--log-level=warning"}}) {
        // The frame limit ends the run even where the bot has no level limit.
        std::vector<std::string> args = {"--headless", "--frames=2"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramRun run = Game(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

TEST(GameCommandLine, AConfigFileThatDoesNotExistIsAnError) {
    TempFolder folder;
    // The folder exists and only the file in it is missing, so the error can be about nothing
    // else.
    const ProgramRun run = Game({"--headless", "--frames=1", "--config=" + (folder / "missing.json")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("ragdoll-blast: --config: " + (folder / "missing.json") +
                           ": cannot read the settings file"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

// A FIFO would hold the start for ever waiting for a writer, /dev/zero would be read for ever.
TEST(GameCommandLine, AConfigThatIsNotARegularFileIsAnErrorNamingItsKind) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "folder");
    // An assertion, as the FIFO case would test something else if the FIFO were not there. Its
    // mode lets the owner read it, so permissions are not what stops the game.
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
        // The time limit turns a game that hangs on the file into a failed case instead of a stuck
        // test.
        const ProgramRun run = RunProgram(kGame, {"--headless", "--frames=1", "--config=" + c.path},
                                          {{"GAME_DATA_DIR", data.Path()}}, std::chrono::seconds(60));
        // An exit code of minus SIGKILL is the sign of a child killed at the limit, so the failure
        // message can say that it waited.
        EXPECT_EQ(run.exitCode, 2) << c.path << (run.exitCode == -SIGKILL ? ": it waited on the file" : "");
        EXPECT_NE(run.err.find("ragdoll-blast: --config: " + c.path +
                               ": cannot read the settings file (it is " + c.kind + ", not a regular file)"),
                  std::string::npos)
            << run.err;
    }
}

// A --config file holds only what it changes: the shipped settings stay under it.
TEST(GameCommandLine, AConfigFileIsLaidOverTheShippedSettings) {
    TempFolder folder;
    const std::string config = folder / "game.json";
    std::ofstream(config) << R"({"screen": {"width": 600}})";
    // The backend address is a local port where no server is expected, and waiting for the network
    // is turned off, so the level can be played without one.
    const ProgramRun run = Game({"--headless", "--autoplay=1", "--seed=3", "--config=" + config,
                                 "--gm-url=http://127.0.0.1:1", "--headless.waitForNetwork=false"},
                                {}, std::chrono::minutes(2));  // it used to wait for ever
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The line must name both layers, the given file first and the shipped one under it.
    EXPECT_TRUE(HasLine(run.err, "info: settings from " + config + " over .*/config/game\\.json$"))
        << run.err;
    // The given file holds nothing but a width, so a level can be played only if the other
    // settings still come from the shipped file.
    EXPECT_TRUE(HasLine(run.out, "^level 1 \\(")) << "the bot played its level\n" << run.out;
}

// The game would wait for ever on a backend it cannot name (or spin with --autoplay): a required
// key without a value stops the start, naming the key, whatever took it away.
TEST(GameCommandLine, ARequiredSettingWithoutAValueStopsTheStartNamingIt) {
    TempFolder folder;
    // The player alone, without the shipped files beside it.
    std::filesystem::create_directories(folder / "bin");
    const std::string bare = folder / "bin/game";
    std::error_code linked;
    // A hard link gives the same program a new path without copying it. It cannot cross file
    // systems, so a failure is caught in the error code and the file is copied instead.
    std::filesystem::create_hard_link(kGame, bare, linked);
    if (linked) std::filesystem::copy_file(kGame, bare);
    const std::string config = folder / "game.json";
    std::ofstream(config) << R"({"gm": {"url": ""}})";
    struct Case {
        std::string binary;
        std::vector<std::string> args, missing;
    };
    // The bare player must report all four keys in one run, so it may not stop at the first one it
    // misses. The installed player has the shipped settings, and each of its cases is about a
    // single key.
    const Case cases[] = {
        {bare, {}, {"gm.gameId", "gm.secretKey", "gm.url", "prefs.obscuredSalt"}},
        {bare, {"--autoplay"}, {"gm.gameId", "gm.secretKey", "gm.url", "prefs.obscuredSalt"}},
        {kGame, {"--config=" + config}, {"gm.url"}},
        {kGame, {"--gm.secretKey="}, {"gm.secretKey"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames=5"};
        // The extra arguments follow the fixed ones; with a bare --autoplay the frame limit still
        // bounds a run that starts by mistake.
        args.insert(args.end(), c.args.begin(), c.args.end());
        TempFolder data;
        // Called directly, since Game can start only the installed binary.
        const ProgramRun run = RunProgram(c.binary, args, {{"GAME_DATA_DIR", data.Path()}});
        EXPECT_EQ(run.exitCode, 2) << c.binary;
        for (const std::string& key : c.missing)
            EXPECT_TRUE(HasLine(run.err, "^ragdoll-blast: the setting \"" +
                                             std::regex_replace(key, std::regex("[.]"), "\\.") +
                                             "\" \\(.*\\) has no value"))
                << key << "\n"
                << run.err;
        EXPECT_EQ(run.out, "") << "nothing ran";
    }
}

TEST(GameCommandLine, AnUnknownSettingsKeyWarnsWithWhereItCameFromAndTheRunGoesOn) {
    TempFolder folder;
    const std::string config = folder / "game.json";
    // One misspelt key among known ones: the warning must pick out that key and leave its
    // neighbours alone.
    std::ofstream(config) << R"({"screen": {"widht": 600, "height": 900}, "gm": {"gameId": 1}})";
    const ProgramRun run = Game({"--headless", "--frames=1", "--config=" + config, "--render.colour=red",
                                 "--set", "net.forceOffline=true", "--render.msaa=2"},
                                {{"GAME_SCREEN_WIDHT", "600"}, {"GAME_SCREEN_HEIGHT", "900"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A near miss gets a suggestion, written in the form of its source: a dotted key for the file,
    // a variable name for the environment.
    EXPECT_TRUE(HasLine(run.err, "warning: " + config +
                                     ": unknown setting \"screen\\.widht\" \\(did you mean "
                                     "\"screen\\.width\"\\?\\)$"))
        << run.err;
    // The $ right after the name means that no suggestion may follow when no known key is close.
    EXPECT_TRUE(HasLine(run.err, "warning: command line: unknown setting \"render\\.colour\"$")) << run.err;
    EXPECT_TRUE(HasLine(run.err,
                        "warning: environment variable GAME_SCREEN_WIDHT: unknown setting \\(did you mean "
                        "GAME_SCREEN_WIDTH\\?\\)$"))
        << run.err;
    // These search the whole error stream, so a known key may not be mentioned in any other
    // warning either.
    EXPECT_EQ(run.err.find("screen.height"), std::string::npos) << "known keys draw no warning";
    EXPECT_EQ(run.err.find("GAME_SCREEN_HEIGHT"), std::string::npos);
    EXPECT_EQ(run.err.find("net.forceOffline"), std::string::npos);
    EXPECT_EQ(run.err.find("render.msaa"), std::string::npos) << "a key the renderer reads is known";
}

TEST(GameCommandLine, TheShippedSettingsAreFoundBesideTheExecutableWithoutAWarning) {
    const ProgramRun run = Game({"--headless", "--frames=1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The settings lie in a folder next to the executable's own. Normalising removes the step up
    // and down, so /x/bin/../share becomes /x/share, the form the game prints.
    const std::string shipped =
        (std::filesystem::path(kGame).parent_path() / ".." / "share/ragdoll-blast/config/game.json")
            .lexically_normal()
            .string();
    // Ends right after the path: with no --config there is no second layer to name.
    EXPECT_TRUE(HasLine(run.err, "info: settings from " + shipped + "$")) << run.err;
    // This also holds the shipped file to keys the game knows, as an unknown one would draw a
    // warning.
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
}

TEST(GameCommandLine, AScreenshotThatCannotBeWrittenExitsNonZeroWithTheReasonBeforeRunning) {
    TempFolder folder;
    struct Case {
        std::string path, reason;
    };
    // Two ways a path can be unusable that show before a frame is drawn: its parent folder is
    // missing, or the path is itself a folder.
    const Case cases[] = {
        {folder / "no-such-folder/shot.png", "the folder " + (folder / "no-such-folder") + " does not exist"},
        {folder.Path(), folder.Path() + " is a folder"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Game({"--headless", "--frames=2", "--screenshot=" + c.path});
        // Exit code 1, not 2: the option is well formed, and it is the file system that stands in
        // the way.
        EXPECT_EQ(run.exitCode, 1) << c.path;
        EXPECT_TRUE(HasLine(run.err, "error: cannot write the screenshot .*: " + c.reason + "$")) << run.err;
        EXPECT_EQ(run.out.find("ran "), std::string::npos) << "no frame ran";
    }
}

// The path passes every check before the run, and the write itself fails: a full disk.
TEST(GameCommandLine, AScreenshotWhoseWriteFailsExitsNonZeroWithTheSystemsReason) {
    // On Linux this device can be opened, but each write to it fails as if the disk were full. The
    // run draws, so leak checking is off: a leak report at exit could change the exit code under
    // test.
    const ProgramRun run =
        Game({"--headless", "--frames=2", "--screenshot=/dev/full"}, {{"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(HasLine(run.err, "error: WritePng: cannot write /dev/full: No space left on device$"))
        << run.err;
    // Two lines are wanted: the one above gives the system's reason, this one says which result of
    // the run was lost.
    EXPECT_TRUE(HasLine(run.err, "error: the screenshot could not be written to /dev/full$")) << run.err;
    EXPECT_EQ(run.err.find("screenshot written"), std::string::npos) << run.err;
}

TEST(GameCommandLine, ALogFileThatCannotBeOpenedSaysWhyAndTheRunGoesOn) {
    TempFolder folder;
    const std::string file = folder / "no-such-folder/game.log";
    const ProgramRun run = Game({"--headless", "--frames=1", "--log.file=" + file});
    // A log file is a convenience, so losing it costs a warning and not the run, unlike a
    // screenshot that was asked for.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.err, "warning: cannot open log file " + file + ": No such file or directory$"))
        << run.err;
}

TEST(GameCommandLine, AScreenshotFrameThatTheRunNeverReachesExitsNonZero) {
    TempFolder folder;
    const std::string shot = "--screenshot=" + (folder / "shot.png");
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // Each case misses by one frame: 4 of 3, the default screenshot frame 1 of 0, and 601 against
    // the default length of a screenshot run, 600.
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
        // The cases share one path, so this also shows that no earlier case left a picture behind.
        EXPECT_FALSE(std::filesystem::exists(folder / "shot.png"));
    }
}

TEST(GameCommandLine, AWindowWithoutADisplaySaysSoAndSuggestsHeadless) {
    // SDL_VIDEODRIVER is cleared along with the displays: a driver named on the test machine could
    // open a window without either of them.
    const ProgramRun run = Game(
        {"--frames=1"},
        {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(HasLine(run.err, "error: no display .*run with --headless$")) << run.err;
}

// SDL would fall back to its offscreen driver: a window run nobody sees, which never ends. SDL
// has loaded Mesa by then, which leaves allocations behind at exit.
TEST(GameCommandLine, AWindowOnADisplayThatDoesNotAnswerSaysSoAndExitsNonZero) {
    // Each X server has a socket named after its number here. The search takes the first number
    // without one: if X97 and X98 exist, it settles on 99, and nothing answers there.
    int number = 97;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    const std::string display = ":" + std::to_string(number);
    // The time limit keeps a window that opens after all from holding up the test.
    const ProgramRun run = Game({"--frames=30"},
                                {{"DISPLAY", display},
                                 {"WAYLAND_DISPLAY", std::nullopt},
                                 {"SDL_VIDEODRIVER", std::nullopt},
                                 {"ASAN_OPTIONS", "detect_leaks=0"}},
                                std::chrono::minutes(2));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(HasLine(
        run.err, "error: cannot open display " + display + "; without a display, run with --headless$"))
        << run.err;
    EXPECT_EQ(run.out.find("ran "), std::string::npos) << "no frame ran";
}

// Draws through SDL's offscreen driver (labelled gl). Mesa leaves allocations behind at exit, so
// leak checking is off for the child.
TEST(GameCommandLine, AHeadlessScreenshotWritesThePngAtItsFrame) {
    TempFolder folder;
    const std::string shot = folder / "shot.png";
    // The frame asked for is neither the first nor the last, so the run has to go on after taking
    // the picture.
    const ProgramRun run = Game({"--headless", "--frames=3", "--screenshot=" + shot, "--screenshot-frame=2"},
                                {{"ASAN_OPTIONS", "detect_leaks=0"}});
    // Stops here on failure, since there would be no picture worth reading.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.err, "info: screenshot written to " + shot + "$")) << run.err;
    const std::optional<PixelImage> image = ReadPng(shot);
    ASSERT_TRUE(image);
    // No size is passed, so these are the dimensions the game uses by itself, an upright 9:16
    // picture.
    EXPECT_EQ(image->width, 540);
    EXPECT_EQ(image->height, 960);
}

TEST(GameCommandLine, ABadLevelListOrLevelFileStopsTheStartWithTheFileAndTheField) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "assets/Levels");
    // A level that has what the loader asks for, so the cases that use it can fail only because of
    // the list.
    const std::string good =
        R"({"fieldShape": "Circle", "fieldRadius": 5, "sky": {"top": "#000000", "bottom": "#FFFFFF"},
            "characters": [{"position": [0, 0]}]})";
    struct Case {
        std::string list, level, error;
    };
    // Only Level_One.json is ever written, so "Two" has no file, and it is reported as entry 2
    // because entries count from one. The third level leaves out the sky, and the last has two
    // corners where three are needed.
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
        // Both files are written anew for each case and closed at the end of their statements,
        // before the game reads them.
        std::ofstream(folder / "assets/Levels/LevelList.json") << c.list;
        std::ofstream(folder / "assets/Levels/Level_One.json") << c.level;
        const ProgramRun run = Game({"--headless", "--frames=5", "--data=" + (folder / "data"),
                                     "--assets.dir=" + (folder / "assets")});
        // The command line is in order and the fault lies in the content, hence 1 and not 2.
        EXPECT_EQ(run.exitCode, 1) << c.error;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("ran "), std::string::npos) << "nothing played";
    }
}
