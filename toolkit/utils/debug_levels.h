// Message levels of KesLog; as a logger's minimum level, a message passes when its level is at
// least the minimum (None lets everything through, Special nothing).
#pragma once

enum class DebugLevels : int {
    None = 0,
    Debug = 5,
    Info = 10,
    Warning = 20,
    Exception = 30,
    Error = 40,
    Special = 50,
};
