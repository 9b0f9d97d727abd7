// The game's typed view of the player's progress: coins, level, first-level flag, vibration and
// the owned weapons with their ammunition, read and written through the stat store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/stats/stat_dictionary.h"
#include "toolkit/utils/kes_log.h"

class PlayerData {
public:
    // Weapon id (the Id of its weapon definition) and remaining shots: -1 unlimited, 0 used up.
    using WeaponEntry = std::array<int32_t, 2>;
    static constexpr int32_t DefaultWeaponId = 1;
    static constexpr int32_t Unlimited = -1;

    static PlayerData& Instance();
    // The game's stats with their defaults, in load order; PlayerStats::Initialize(Stats())
    // replaces them with the stored ones at boot.
    static StatDictionary& Stats();
    // Made empty; nothing uses it.
    static StatDictionary& TmpStats();

    bool Vibration() const;
    void SetVibration(bool value);
    // Clamped to 0 and more.
    int32_t CurrencyAmount() const;
    void SetCurrencyAmount(int32_t value);
    // Adds (or with a negative amount takes) coins; a sum past the stat's range stops at its
    // bound instead of wrapping round. Every payment goes through here.
    void AddCurrency(int32_t coins);
    // Clamped to 1 and more.
    int32_t PlayerLevel() const;
    void SetPlayerLevel(int32_t value);
    bool FirstLevelCompleted() const;
    void SetFirstLevelCompleted(bool value);

    // A fresh list on every read, in the order of the text; changing it changes nothing stored.
    std::vector<WeaponEntry> OpenWeapons() const;
    void SetOpenWeapons(const std::vector<WeaponEntry>& weapons);
    // Appends without looking for an existing entry (a purchase only adds weapons not owned).
    void AddWeapon(int32_t id, int32_t amount);
    // Nothing is removed when the weapon has no entry. Two entries of the id are a logic_error.
    void RemoveWeapon(int32_t id);
    // Remove, then add: the entry ends up last.
    void UpdateWeapon(int32_t id, int32_t newAmount);

    // The owned-weapons text "id:amount,id:amount" and back. Pieces that are not two decimal
    // 32-bit integers (a damaged store) are skipped and logged, and then the default weapon is
    // kept (put first when it was lost), so the game can still start. Empty text is no weapons.
    static std::vector<WeaponEntry> ParseOpenWeapons(std::string_view text);
    static std::string FormatOpenWeapons(const std::vector<WeaponEntry>& weapons);

    // "PlayerData", minimum level Info.
    static KesLog& Log();

private:
    PlayerData() = default;

    std::string OpenWeaponId() const;
    void SetOpenWeaponId(const std::string& value);
};
