#include "support/engine_fixture.h"

#include <stdlib.h>

#include <algorithm>

namespace {
// Without a launcher setting, opened addresses go to the system's URL opener; a test run must
// never open a browser, so test processes hand them to `true` unless a test chooses otherwise.
[[maybe_unused]] const bool kNoBrowserInTests = setenv("GAME_APP_OPENURLCOMMAND", "true", 0) == 0;
}  // namespace

LogCapture::LogCapture() {
    _subscription = Log::MessageLogged.Subscribe([this](LogType type, const std::string& text) {
        _entries.push_back({type, text});
    });
}

LogCapture::~LogCapture() { Log::MessageLogged.Unsubscribe(_subscription); }

bool LogCapture::Contains(LogType type, const std::string& fragment) const {
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& e) {
        return e.type == type && e.text.find(fragment) != std::string::npos;
    });
}

size_t LogCapture::Count(LogType type) const {
    return static_cast<size_t>(
        std::count_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.type == type; }));
}
