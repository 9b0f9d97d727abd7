// gm-server's log: lines on stderr stamped with the real seconds since the start and the level,
// as the engine's are (platform/core/log_line.h). Safe from the request threads.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/core/log_line.h"

inline void ServerLog(LogType type, std::string_view message) {
    // One write per line: stderr is unbuffered, so lines of two threads do not interleave.
    const std::string line = LogLineSinceStart(type, SecondsSinceProgramStart(), message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}
