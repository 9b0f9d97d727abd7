// The key under which a log line says a stored value was kept aside ("kept aside as "KEY"").
#pragma once

#include <string>

#include "support/engine_fixture.h"

// Empty when no captured line says so for a key starting with `key`.
inline std::string KeptAsideKey(const LogCapture& log, const std::string& key) {
    const std::string marker = "kept aside as \"" + key + "-";
    for (const auto& entry : log.Entries()) {
        const size_t at = entry.text.find(marker);
        if (at == std::string::npos) continue;
        const size_t begin = at + marker.size() - key.size() - 1;
        return entry.text.substr(begin, entry.text.find('"', begin) - begin);
    }
    return {};
}
