// The keys of the game's stats in the stat store.
#pragma once

struct StatKeys {
    static constexpr const char* CurrencyAmount = "CurrencyAmount";
    static constexpr const char* PlayerLevel = "PlayerLevel";
    static constexpr const char* Vibration = "Vibration";
    static constexpr const char* FirstLevelCompleted = "FirstLevelCompleted";
    static constexpr const char* OpenWeaponIds = "OpenWeaponIds";
};
