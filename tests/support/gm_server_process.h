// The real gm-server program for tests: started in a temporary folder with its own config and
// database on a free loopback port, stopped (SIGTERM, then SIGKILL) on destruction.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

class GmServerProcess {
public:
    // `binary` is the gm-server executable; the server runs with --debug-api.
    GmServerProcess(const nlohmann::json& config, const std::string& binary);
    ~GmServerProcess();
    GmServerProcess(const GmServerProcess&) = delete;
    GmServerProcess& operator=(const GmServerProcess&) = delete;

    // Terminates the server; its exit code, or -1 when it had to be killed.
    int Stop();

    int Port() const { return _port; }
    std::string DatabasePath() const { return (_dir / "gm.db").string(); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    std::filesystem::path _dir;
    pid_t _pid = -1;
    int _port = 0;
    int _exitStatus = -1;

    static int ReadPort(int fd);
    bool WaitExit(std::chrono::seconds limit);
};
