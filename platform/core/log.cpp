#include "platform/core/log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
std::unique_ptr<std::FILE, FileCloser>& LogFile() {
    static std::unique_ptr<std::FILE, FileCloser> file;
    return file;
}
// One write per line, so lines of two processes sharing a stream do not interleave.
void WriteLine(std::FILE* to, std::string line) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), to);
}
}  // namespace

bool Log::Wants(LogType type) {
    return static_cast<int>(type) >= static_cast<int>(s_stderrLevel) ||
           (type != LogType::Debug && LogFile()) || MessageLogged.HasListeners();
}

void Log::Write(LogType type, std::string_view message) {
    const bool shown = static_cast<int>(type) >= static_cast<int>(s_stderrLevel);
    if (s_stderr && shown) WriteLine(stderr, LogLineSinceStart(type, SecondsSinceProgramStart(), message));
    if (auto& f = LogFile(); f && (type != LogType::Debug || shown)) {
        WriteLine(f.get(), LogLineAt(type, std::chrono::system_clock::now(), message));
        std::fflush(f.get());
    }
    if (MessageLogged.HasListeners()) MessageLogged.Raise(type, std::string(message));
}

void Log::SetFile(const std::string& path) {
    errno = 0;
    LogFile().reset(path.empty() ? nullptr : std::fopen(path.c_str(), "a"));
    if (!path.empty() && !LogFile())
        Warning("cannot open log file " + path + ": " + (errno ? std::strerror(errno) : "unknown error"));
}
