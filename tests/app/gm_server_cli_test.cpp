// gm-server as a command-line tool: its help, option errors, a missing config, and its log lines
// stamped like the engine's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/temp_folder.h"

namespace {

ProgramRun Server(const std::vector<std::string>& args) { return RunProgram(GM_SERVER_BINARY, args); }

bool HasLine(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern, std::regex::multiline));
}

}  // namespace

TEST(GmServerCommandLine, HelpExitsZeroWithALinePerOptionAndItsDefault) {
    const ProgramRun run = Server({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--config", "--db", "--host", "--port", "--debug-api", "--dump"})
        EXPECT_TRUE(HasLine(run.out, std::string("^  ") + option + " .*\\(default: [^)]+\\)$")) << option;
    EXPECT_TRUE(HasLine(run.out, "^  --version "));
}

TEST(GmServerCommandLine, APortThatIsNotANumberFrom0To65535IsAnErrorNotPortZero) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--port", "abc"},
                                                 {"--port=abc"},
                                                 {"--port=65536"},
                                                 {"--port", "-1"},
                                                 {"--port=80x"}}) {
        const ProgramRun run = Server(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
        EXPECT_TRUE(HasLine(run.err, "^gm-server: --port: expected a whole number from 0 to 65535, got \""))
            << run.err;
        EXPECT_EQ(run.out.find("listening"), std::string::npos);
    }
}

TEST(GmServerCommandLine, AConfigFileThatDoesNotExistIsAnError) {
    TempFolder folder;
    const ProgramRun run = Server({"--config", folder / "missing.json", "--dump"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(HasLine(run.err, "^gm-server: --config: " + (folder / "missing.json") + ": No such file"))
        << run.err;
}

TEST(GmServerCommandLine, AnUnknownOptionOrExtraArgumentIsAnError) {
    for (const char* arg : {"--verbose", "extra"}) {
        const ProgramRun run = Server({arg});
        EXPECT_EQ(run.exitCode, 2) << arg;
        EXPECT_NE(run.err.find(arg), std::string::npos) << run.err;
    }
}

// The failure is a log line with time and level, and the system's reason: an address no
// interface has, and a port another socket holds.
TEST(GmServerCommandLine, AnAddressThatCannotBeListenedOnSaysWhyInALogLine) {
    TempFolder folder;
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    struct Case {
        std::string host, port, line;
    };
    const Case cases[] = {
        {"203.0.113.7", "0", "cannot listen on 203\\.0\\.113\\.7:0: Cannot assign requested address"},
        {"127.0.0.1", port, "cannot listen on 127\\.0\\.0\\.1:" + port + ": Address already in use"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Server({"--host", c.host, "--port", c.port, "--db", folder / "gm.db"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(HasLine(run.err, "^\\[ *[0-9]+\\.[0-9]{3}\\] error: " + c.line + "$")) << run.err;
    }
    ::close(taken);
}
