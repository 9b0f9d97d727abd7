#include "platform/core/log.h"

#include <cstdio>
#include <memory>

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
std::unique_ptr<std::FILE, FileCloser>& LogFile() {
    static std::unique_ptr<std::FILE, FileCloser> file;
    return file;
}
const char* Prefix(LogType type) {
    switch (type) {
        case LogType::Warning:
            return "warning: ";
        case LogType::Error:
            return "error: ";
        default:
            return "";
    }
}
}  // namespace

void Log::Write(LogType type, std::string_view message) {
    if (s_stderr)
        std::fprintf(stderr, "%s%.*s\n", Prefix(type), static_cast<int>(message.size()), message.data());
    if (auto& f = LogFile()) {
        std::fprintf(f.get(), "%s%.*s\n", Prefix(type), static_cast<int>(message.size()), message.data());
        std::fflush(f.get());
    }
    if (MessageLogged.HasListeners()) MessageLogged.Raise(type, std::string(message));
}

void Log::SetFile(const std::string& path) {
    LogFile().reset(path.empty() ? nullptr : std::fopen(path.c_str(), "a"));
    if (!path.empty() && !LogFile()) Warning("cannot open log file " + path);
}
