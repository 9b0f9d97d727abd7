// The engine log: debug, plain, warning and error channels to stderr, and to a file when one is
// set. Written lines carry a time and the level, one line an entry (log_line.h); listeners see the
// bare message (tests read the log through them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/event.h"
#include "platform/core/log_line.h"

class Log {
public:
    static void Debug(std::string_view message) { Write(LogType::Debug, message); }
    static void Plain(std::string_view message) { Write(LogType::Log, message); }
    static void Warning(std::string_view message) { Write(LogType::Warning, message); }
    static void Error(std::string_view message) { Write(LogType::Error, message); }
    static void Write(LogType type, std::string_view message);

    // Past this size the log file becomes "<file>.1" (replacing the one before).
    static constexpr size_t MaxFileBytes = 4 << 20;

    // Appends every message to the file as well, stamped with the wall clock, one write a line;
    // an empty path stops that. Lines a full disk refuses are kept (up to 1 MiB) and written
    // once it takes them again; stderr says so once.
    static void SetFile(const std::string& path);
    // Stderr lines are stamped with the real seconds since the start; messages below the least
    // level are not written there (the listeners still get them, and the file all but debug
    // lines, which it takes only when the least level is Debug).
    static void SetStderr(bool on) { s_stderr = on; }
    static void SetStderrLevel(LogType least) { s_stderrLevel = least; }
    // Whether a message of the level would go anywhere; lets a caller skip building its text.
    static bool Wants(LogType type);

    static inline Event<LogType, const std::string&> MessageLogged;

private:
    static inline bool s_stderr = true;
    static inline LogType s_stderrLevel = LogType::Log;
};
