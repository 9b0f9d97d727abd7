/*
 * Starts a server binary as a child process and learns from its first output line which port it
 * took. The constructor writes the config, spawns the child with stdout on a pipe and stderr in a
 * file, then blocks in ReadPort. Ending the child goes through WaitExit, which reaps it and clears
 * the pid, so a later Stop, such as the destructor's, just returns the stored status.
 */
#include "support/gm_server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

GmServerProcess::GmServerProcess(const nlohmann::json& config, const std::string& binary) {
    char pattern[] = "/tmp/gm-server-test-XXXXXX";
    _dir = mkdtemp(pattern);
    std::ofstream(_dir / "config.json") << config.dump(2);

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string errPath = (_dir / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string configPath = (_dir / "config.json").string(), dbPath = (_dir / "gm.db").string();
    std::vector<std::string> args = {binary, "--config", configPath, "--db",
                                     dbPath, "--port",   "0",        "--debug-api"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&_pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or the pipe would never report its end when
    // the child dies early.
    close(out[1]);
    if (rc != 0) throw std::runtime_error("cannot start gm-server");
    _port = ReadPort(out[0]);
    close(out[0]);
}

GmServerProcess::~GmServerProcess() {
    Stop();
    std::error_code ignored;
    fs::remove_all(_dir, ignored);
}

int GmServerProcess::Stop() {
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        if (!WaitExit(std::chrono::seconds(5))) {
            kill(_pid, SIGKILL);
            WaitExit(std::chrono::seconds(5));
            // WaitExit stores -1 for a signalled child; this also covers one that exited by itself
            // just before the kill.
            _exitStatus = -1;
        }
    }
    return _exitStatus;
}

int GmServerProcess::ReadPort(int fd) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The line may come in pieces, and the short poll lets the deadline be checked while the child
    // is silent.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[128];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) throw std::runtime_error("gm-server did not start: " + line);
    return std::stoi(line.substr(prefix.size()));
}

bool GmServerProcess::WaitExit(std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            // Clearing the pid keeps Stop from signalling a number the system may have given to
            // another process.
            _exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            _pid = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
