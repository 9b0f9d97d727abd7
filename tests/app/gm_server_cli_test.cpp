// gm-server as a command-line tool: its help, option errors, a missing config or one that is not
// a regular file, and its log lines stamped like the engine's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include <regex>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/temp_folder.h"

namespace {

// Gives a run no time limit of its own; the test whose runs could wait for ever calls RunProgram
// directly to set one.
ProgramRun Server(const std::vector<std::string>& args) { return RunProgram(GM_SERVER_BINARY, args); }

// With multiline, ^ and $ match at the ends of each line, so a pattern can pin one whole line of a
// longer output.
bool HasLine(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern, std::regex::multiline));
}

}  // namespace

TEST(GmServerCommandLine, HelpExitsZeroWithALinePerOptionAndItsDefault) {
    const ProgramRun run = Server({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // The space after the name keeps a longer option with the same beginning from matching, and
    // [^)]+ demands a default that is not blank.
    for (const char* option : {"--config", "--db", "--host", "--port", "--debug-api", "--dump"})
        EXPECT_TRUE(HasLine(run.out, std::string("^  ") + option + " .*\\(default: [^)]+\\)$")) << option;
    EXPECT_TRUE(HasLine(run.out, "^  --version "));
}

TEST(GmServerCommandLine, APortThatIsNotANumberFrom0To65535IsAnErrorNotPortZero) {
    // Both spellings are tried, the value as its own argument and after "=". 65536 is one past the
    // top, "-1" must be read as the port's value, and "80x" catches a parser that stops at the
    // first non-digit and takes 80. Only the first element names its type: the loop deduces the
    // list's type from it, as bare braces have none.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--port", "abc"},
                                                 {"--port=abc"},
                                                 {"--port=65536"},
                                                 {"--port", "-1"},
                                                 {"--port=80x"}}) {
        const ProgramRun run = Server(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
        // The pattern stops at the opening quote, so it fits all five values.
        EXPECT_TRUE(HasLine(
            run.err, "^ragdoll-blast-gm-server: --port: expected a whole number from 0 to 65535, got \""))
            << run.err;
        EXPECT_EQ(run.out.find("listening"), std::string::npos);
    }
}

TEST(GmServerCommandLine, AConfigFileThatDoesNotExistIsAnError) {
    TempFolder folder;
    const ProgramRun run = Server({"--config", folder / "missing.json", "--dump"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(HasLine(
        run.err, "^ragdoll-blast-gm-server: --config: " + (folder / "missing.json") + ": No such file"))
        << run.err;
}

// A FIFO would hold the start for ever waiting for a writer, /dev/zero would be read for ever.
TEST(GmServerCommandLine, AConfigOrDatabaseThatIsNotARegularFileIsAnErrorNamingItsKind) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "folder");
    // An assertion, because without the FIFO its cases would only test a missing path.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    // A sound config, so that the --db cases get past it and fail on the database.
    const std::string config = GAME_CONFIG_DIR "/gm-server.json";
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--config", folder / "folder", "--dump"},
         "ragdoll-blast-gm-server: --config: " + (folder / "folder") +
             ": it is a folder, not a regular file"},
        {{"--config", folder / "fifo", "--dump"},
         "ragdoll-blast-gm-server: --config: " + (folder / "fifo") + ": it is a FIFO, not a regular file"},
        {{"--config", "/dev/zero", "--dump"},
         "ragdoll-blast-gm-server: --config: /dev/zero: it is a character device, not a regular file"},
        {{"--config", config, "--db", folder / "fifo", "--dump"},
         (folder / "fifo") + ": cannot open the database: it is a FIFO, not a regular file"},
        {{"--config", config, "--db", folder / "folder", "--dump"},
         (folder / "folder") + ": cannot open the database: it is a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        // The limit turns a start that blocks on the FIFO or reads without end into a failed case
        // instead of a stuck test.
        const ProgramRun run = RunProgram(GM_SERVER_BINARY, c.args, {}, std::chrono::seconds(60));
        EXPECT_NE(run.exitCode, 0) << c.error;
        // A killed run would pass the check above, since -SIGKILL is -9 and not 0.
        EXPECT_NE(run.exitCode, -SIGKILL) << "it waited on the file: " << c.error;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
}

TEST(GmServerCommandLine, AnUnknownOptionOrExtraArgumentIsAnError) {
    for (const char* arg : {"--verbose", "extra"}) {
        const ProgramRun run = Server({arg});
        EXPECT_EQ(run.exitCode, 2) << arg;
        EXPECT_NE(run.err.find(arg), std::string::npos) << run.err;
    }
}

// An address no interface has cannot be bound: the failure is a log line with time and level,
// and the system's reason (a port in use: gm_server_test.cpp).
TEST(GmServerCommandLine, LogLinesCarryTheSecondsSinceTheStartAndTheLevel) {
    TempFolder folder;
    // Port 0 leaves the choice to the system, so a port in use cannot be what fails here.
    const ProgramRun run = Server({"--host", "203.0.113.7", "--port", "0", "--db", folder / "gm.db"});
    // 1, not the 2 of a bad option: the arguments are well formed and the failure comes when the
    // server binds.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        HasLine(run.err,
                "^\\[ *[0-9]+\\.[0-9]{3}\\] error: cannot listen on 203\\.0\\.113\\.7:0: Cannot assign "
                "requested address$"))
        << run.err;
}
