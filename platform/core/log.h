// The engine log: plain, warning and error channels to stderr, and to a file when one is set.
// Listeners see every message (tests read the log through them).
#pragma once

#include <string>
#include <string_view>

#include "platform/core/event.h"

enum class LogType { Log, Warning, Error };

class Log {
public:
    static void Plain(std::string_view message) { Write(LogType::Log, message); }
    static void Warning(std::string_view message) { Write(LogType::Warning, message); }
    static void Error(std::string_view message) { Write(LogType::Error, message); }
    static void Write(LogType type, std::string_view message);

    // Appends every message to the file as well; an empty path stops that.
    static void SetFile(const std::string& path);
    static void SetStderr(bool on) { s_stderr = on; }

    static inline Event<LogType, const std::string&> MessageLogged;

private:
    static inline bool s_stderr = true;
};
