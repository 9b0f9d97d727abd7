// The per-component logger of the toolkit and the game: tags each line with the component and the
// calling method, filters by level and writes to the engine log. Silent until debug mode is on.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/utils/debug_levels.h"

class KesLog {
public:
    KesLog(std::string componentName, DebugLevels debugLevel);

    // The process-wide switch; off at start, so nothing is written until the program turns it on.
    static bool IsDebugModeOn() { return s_debugModeOn; }
    static void SetDebugModeOn(bool on) { s_debugModeOn = on; }
    // Sets the switch from the setting "log.debugMode" (on unless set false: the engine log's
    // levels choose what is shown); programs call it once their settings are loaded.
    static void ApplySettings();

    DebugLevels DebugLevel() const { return _debugLevel; }
    void SetDebugLevel(DebugLevels level) { _debugLevel = level; }

    // The tag "[name] " (with its trailing blank), or "" when the name is empty.
    std::string ComponentName() const;
    void SetComponentName(std::string name) { _componentName = std::move(name); }

    // Whether a message of the level would be written; lets hot paths skip building the text.
    bool Passes(DebugLevels level) const;

    // `prefix` is by convention the name of the calling method; empty gives no method tag.
    // Each level goes to the engine log's own: Debug lines (with "[DEBUG] " in front) to its
    // debug channel, Info to the plain one, Warning and Error to theirs.
    void Debug(std::string_view text, std::string_view prefix = {}) const;
    void Info(std::string_view text, std::string_view prefix = {}) const;
    void Warning(std::string_view text, std::string_view prefix = {}) const;
    void Error(std::string_view text, std::string_view prefix = {}) const;

private:
    static inline bool s_debugModeOn = false;
    std::string _componentName;
    DebugLevels _debugLevel;

    void Write(DebugLevels level, std::string_view text, std::string_view prefix) const;
};
