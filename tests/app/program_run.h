// A built program run as a user runs it: arguments, environment changes, and what it printed on
// stdout and stderr with its exit code; killed when it outlives a time limit. Started and waited
// for apart when a test acts on it while it runs.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

struct ProgramRun {
    int exitCode = -1;  // minus the signal when one ended it
    std::string out, err;
};

// Waits for the program; past `limit` it is killed, and its exit code is minus SIGKILL.
inline int WaitForExit(pid_t pid, std::optional<std::chrono::milliseconds> limit) {
    int status = 0;
    if (!limit) {
        ::waitpid(pid, &status, 0);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + *limit;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Spawns `binary` with `args` and `envp`, its stdout and stderr going to the files named;
// returns its pid, or -1.
inline pid_t SpawnProgram(const std::string& binary, const std::vector<std::string>& args, char* const* envp,
                          const std::string& outPath, const std::string& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> argvText = {binary};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// `environment`: a value sets the variable, nullopt removes it from the inherited environment.
inline ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                             const std::map<std::string, std::optional<std::string>>& environment = {},
                             std::optional<std::chrono::milliseconds> limit = std::nullopt) {
    TempFolder folder;
    const std::string outPath = folder / "stdout.txt", errPath = folder / "stderr.txt";
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!environment.contains(entry.substr(0, entry.find('=')))) envText.push_back(entry);
    }
    for (const auto& [name, value] : environment)
        if (value) envText.push_back(name + "=" + *value);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    ProgramRun run;
    const pid_t pid = SpawnProgram(binary, args, envp.data(), outPath, errPath);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << binary;
        return run;
    }
    run.exitCode = WaitForExit(pid, limit);
    auto read = [](const std::string& path) {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    };
    run.out = read(outPath);
    run.err = read(errPath);
    return run;
}

// Starts a built program with the test's environment; end it with WaitProgram.
inline pid_t StartProgram(const std::string& binary, const std::vector<std::string>& args,
                          const std::string& outPath, const std::string& errPath) {
    return SpawnProgram(binary, args, environ, outPath, errPath);
}

// The exit code of a started program, or minus the signal that ended it.
inline int WaitProgram(pid_t pid) { return WaitForExit(pid, std::nullopt); }

// The whole of a file; empty when it is missing.
inline std::string ReadText(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// Waits until the file at `path` (a started program's output) holds `text`; false when the
// program ended, or `limit` passed, without it. An ended program is left for WaitProgram.
inline bool WaitForText(pid_t pid, const std::string& path, const std::string& text,
                        std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    auto holds = [&] { return ReadText(path).find(text) != std::string::npos; };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (holds()) return true;
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return holds();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
