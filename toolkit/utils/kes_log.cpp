/*
 * Formats a message as one tagged line and hands it to the engine log's channel for its level. The
 * four public methods all go through Write, which asks Passes before building any text. The on/off
 * switch is shared by all loggers, while name and minimum level belong to each.
 */
#include "toolkit/utils/kes_log.h"

#include "platform/core/log.h"
#include "platform/core/settings.h"

KesLog::KesLog(std::string componentName, DebugLevels debugLevel)
    : _componentName(std::move(componentName)), _debugLevel(debugLevel) {}

void KesLog::ApplySettings() { s_debugModeOn = Settings::GetBool("log.debugMode", true); }

bool KesLog::Passes(DebugLevels level) const {
    // With a minimum of Warning (20), Info (10) is dropped and Error (40) passes; an equal level
    // passes too.
    if (!s_debugModeOn || static_cast<int>(_debugLevel) > static_cast<int>(level)) return false;
    return level != DebugLevels::Debug || ::Log::Wants(LogType::Debug);
}

std::string KesLog::ComponentName() const {
    return _componentName.empty() ? std::string() : "[" + _componentName + "] ";
}

void KesLog::Debug(std::string_view text, std::string_view prefix) const {
    Write(DebugLevels::Debug, text, prefix);
}
void KesLog::Info(std::string_view text, std::string_view prefix) const {
    Write(DebugLevels::Info, text, prefix);
}
void KesLog::Warning(std::string_view text, std::string_view prefix) const {
    Write(DebugLevels::Warning, text, prefix);
}
void KesLog::Error(std::string_view text, std::string_view prefix) const {
    Write(DebugLevels::Error, text, prefix);
}

void KesLog::Write(DebugLevels level, std::string_view text, std::string_view prefix) const {
    if (!Passes(level)) return;
    std::string line = ComponentName();
    if (!prefix.empty()) line.append("[").append(prefix).append("]");
    // Name "Shop", prefix "Open" and text "ready" give "[Shop] [Open]: ready"; without name and
    // prefix the line is ": ready".
    line.append(": ").append(text);
    switch (level) {
        case DebugLevels::Debug:
            ::Log::Debug("[DEBUG] " + line);
            break;
        case DebugLevels::Info:
            ::Log::Plain(line);
            break;
        case DebugLevels::Warning:
            ::Log::Warning(line);
            break;
        case DebugLevels::Error:
            ::Log::Error(line);
            break;
        // None, Exception and Special have no channel here, so nothing is written for them.
        default:
            break;
    }
}
