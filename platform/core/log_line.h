// How a written log line reads: a time stamp, the level, the message. Header-only, so gm-server,
// which does not link the engine, writes its lines the same way.
#pragma once

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

// Debug lines are for a reader who asked for them (--log-level=debug); Log is the plain channel.
enum class LogType { Debug, Log, Warning, Error };

// "debug", "info", "warning" or "error": the level as a line shows it.
constexpr std::string_view LogLevelName(LogType type) {
    switch (type) {
        case LogType::Debug:
            return "debug";
        case LogType::Warning:
            return "warning";
        case LogType::Error:
            return "error";
        default:
            return "info";
    }
}

// Taken when the program's static objects are made, which is as close to its start as a
// library gets without asking the kernel.
inline const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// Real seconds since the program started.
inline double SecondsSinceProgramStart() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProgramStart).count();
}

// One entry, one line: a message's line breaks (and other control characters, which could move
// the terminal's cursor) are written as escapes ("\n", "\r", "\x1b"), so no text, a server's
// answer included, can start a line that reads as an entry of its own.
inline void AppendOnOneLine(std::string& line, std::string_view message) {
    for (char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += c;
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            line.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
        }
    }
}

inline std::string FormatLogLine(std::string_view stamp, LogType type, std::string_view message) {
    std::string line;
    line.reserve(stamp.size() + message.size() + 16);
    line.append("[").append(stamp).append("] ").append(LogLevelName(type)).append(": ");
    AppendOnOneLine(line, message);
    return line;
}

// "[   12.345] warning: text", the seconds since the start: the terminal's form, where a reader
// wants to see how far apart things happened.
inline std::string LogLineSinceStart(LogType type, double seconds, std::string_view message) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8.3f", seconds);
    return FormatLogLine(stamp, type, message);
}

// "[2026-12-23T10:11:12.345+0100] warning: text", local time with its offset: the log file's
// form, read later beside other programs' logs.
inline std::string LogLineAt(LogType type, std::chrono::system_clock::time_point when,
                             std::string_view message) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[24], zone[8];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%s.%03d%s", date,
                  static_cast<int>(millis < 0 ? millis + 1000 : millis), zone);
    return FormatLogLine(stamp, type, message);
}
