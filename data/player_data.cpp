/*
 * Reads and writes the player's saved values (currency, level, flags, weapons) by key through
 * PlayerStats, so the object here holds no copies of them. Weapons share one string stat of
 * comma-separated id:amount pairs. Each change to one weapon parses the whole string into a list,
 * edits the list, formats it and stores it again. Stats() builds the dictionary that declares the
 * keys with their defaults; PlayerStats has to be initialized with it before the accessors are
 * used.
 */
#include "data/player_data.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <stdexcept>

#include "data/stat_keys.h"
#include "data/stats/bool_stat.h"
#include "data/stats/player_stats.h"
#include "data/stats/range_stat.h"
#include "data/stats/string_stat.h"

namespace {

// A whole piece of decimal digits with an optional leading '-', within 32 bits.
bool ParseInt(std::string_view text, int32_t& out) {
    // from_chars takes no leading space or '+', and the end check turns down trailing text: "12x"
    // fails although out has already become 12.
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Splits at the first colon, so "1:2:3" fails because "2:3" is not a whole number. A failed parse
// may leave entry half filled; the caller drops it.
bool ParseEntry(std::string_view piece, PlayerData::WeaponEntry& entry) {
    const size_t colon = piece.find(':');
    if (colon == std::string_view::npos) return false;
    return ParseInt(piece.substr(0, colon), entry[0]) && ParseInt(piece.substr(colon + 1), entry[1]);
}

}  // namespace

PlayerData& PlayerData::Instance() {
    static PlayerData instance;
    return instance;
}

StatDictionary& PlayerData::Stats() {
    static StatDictionary stats;
    // The static initializer runs its lambda once, on the first call, so later calls return the
    // same dictionary without adding the stats again.
    [[maybe_unused]] static const bool filled = [] {
        stats.Emplace<IntStat>(StatKeys::CurrencyAmount, 0, INT32_MAX);
        stats.Emplace<IntStat>(StatKeys::PlayerLevel, 1, INT32_MAX);
        stats.Emplace<BoolStat>(StatKeys::FirstLevelCompleted, false);
        stats.Emplace<BoolStat>(StatKeys::Vibration, true);
        stats.Emplace<StringStat>(StatKeys::OpenWeaponIds, "1:-1");
        return true;
    }();
    return stats;
}

StatDictionary& PlayerData::TmpStats() {
    static StatDictionary stats;
    return stats;
}

KesLog& PlayerData::Log() {
    static KesLog log("PlayerData", DebugLevels::Info);
    return log;
}

bool PlayerData::Vibration() const { return PlayerStats::Get<bool>(StatKeys::Vibration); }
void PlayerData::SetVibration(bool value) { PlayerStats::Set<bool>(StatKeys::Vibration, value); }
int32_t PlayerData::CurrencyAmount() const { return PlayerStats::Get<int32_t>(StatKeys::CurrencyAmount); }
void PlayerData::SetCurrencyAmount(int32_t value) {
    PlayerStats::Set<int32_t>(StatKeys::CurrencyAmount, value);
}
void PlayerData::AddCurrency(int32_t coins) {
    // Summed in 64 bits because two int32 values can overflow: 2,000,000,000 + 2,000,000,000 is
    // clamped to 2,147,483,647 instead of wrapping. Negative coins subtract.
    const int64_t sum = int64_t{CurrencyAmount()} + coins;
    // The stat clamps into its own range once the sum fits its type.
    SetCurrencyAmount(static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
}
int32_t PlayerData::PlayerLevel() const { return PlayerStats::Get<int32_t>(StatKeys::PlayerLevel); }
void PlayerData::SetPlayerLevel(int32_t value) { PlayerStats::Set<int32_t>(StatKeys::PlayerLevel, value); }
bool PlayerData::FirstLevelCompleted() const { return PlayerStats::Get<bool>(StatKeys::FirstLevelCompleted); }
void PlayerData::SetFirstLevelCompleted(bool value) {
    PlayerStats::Set<bool>(StatKeys::FirstLevelCompleted, value);
}

std::string PlayerData::OpenWeaponId() const {
    return PlayerStats::Get<std::string>(StatKeys::OpenWeaponIds);
}
void PlayerData::SetOpenWeaponId(const std::string& value) {
    PlayerStats::Set<std::string>(StatKeys::OpenWeaponIds, value);
}

std::vector<PlayerData::WeaponEntry> PlayerData::OpenWeapons() const {
    return ParseOpenWeapons(OpenWeaponId());
}
void PlayerData::SetOpenWeapons(const std::vector<WeaponEntry>& weapons) {
    SetOpenWeaponId(FormatOpenWeapons(weapons));
}

// Bad pieces are skipped and the good ones keep their order: "1:-1,x,3:20" gives {1,-1} and
// {3,20}, with "x" logged. A trailing comma leaves an empty last piece, which counts as bad.
std::vector<PlayerData::WeaponEntry> PlayerData::ParseOpenWeapons(std::string_view text) {
    std::vector<WeaponEntry> weapons;
    if (text.empty()) return weapons;
    std::string skipped;
    for (size_t start = 0;;) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view piece = text.substr(start, comma - start);
        WeaponEntry entry{};
        if (ParseEntry(piece, entry))
            weapons.push_back(entry);
        else
            skipped.append(skipped.empty() ? "" : ", ").append("\"").append(piece).append("\"");
        if (comma == text.size()) break;
        start = comma + 1;
    }
    if (skipped.empty()) return weapons;

    Log().Error("OpenWeaponIds \"" + std::string(text) +
                    "\" has pieces that are not weapon entries, skipped: " + skipped,
                "OpenWeapons");
    // The default weapon is put back only when something was skipped, as its entry may have been
    // the damaged one. Empty or fully valid text without it stays as it is.
    const bool hasDefault = std::any_of(weapons.begin(), weapons.end(),
                                        [](const WeaponEntry& e) { return e[0] == DefaultWeaponId; });
    if (!hasDefault) weapons.insert(weapons.begin(), WeaponEntry{DefaultWeaponId, Unlimited});
    return weapons;
}

std::string PlayerData::FormatOpenWeapons(const std::vector<WeaponEntry>& weapons) {
    std::string text;
    for (const WeaponEntry& entry : weapons) {
        if (!text.empty()) text.push_back(',');
        text.append(std::to_string(entry[0])).append(":").append(std::to_string(entry[1]));
    }
    return text;
}

// Appends without looking for the id; a second entry for the same id makes RemoveWeapon throw.
void PlayerData::AddWeapon(int32_t id, int32_t amount) {
    std::vector<WeaponEntry> weapons = OpenWeapons();
    weapons.push_back({id, amount});
    SetOpenWeapons(weapons);
}

void PlayerData::RemoveWeapon(int32_t id) {
    std::vector<WeaponEntry> weapons = OpenWeapons();
    auto matches = [id](const WeaponEntry& e) { return e[0] == id; };
    // Checked before anything is stored, so the saved list is unchanged when this throws.
    if (std::count_if(weapons.begin(), weapons.end(), matches) > 1)
        throw std::logic_error("OpenWeaponIds holds more than one entry for weapon " + std::to_string(id));
    if (auto it = std::find_if(weapons.begin(), weapons.end(), matches); it != weapons.end())
        weapons.erase(it);
    SetOpenWeapons(weapons);
}

// The entry moves to the end: with "1:-1,2:5,3:7", setting weapon 2 to 4 stores "1:-1,3:7,2:4". An
// id not in the list is added.
void PlayerData::UpdateWeapon(int32_t id, int32_t newAmount) {
    RemoveWeapon(id);
    AddWeapon(id, newAmount);
}
