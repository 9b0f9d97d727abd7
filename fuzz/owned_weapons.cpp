// The owned-weapons text ("id:amount,...") on any stored text: it parses to entries that format
// and parse back to themselves, and the weapon operations on it keep their promises.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "data/player_data.h"
#include "data/stat_keys.h"
#include "data/stats/player_stats.h"
#include "fuzz_support.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"

namespace {

using Weapons = std::vector<PlayerData::WeaponEntry>;

bool Owns(const Weapons& weapons, int32_t id) {
    return std::any_of(weapons.begin(), weapons.end(), [id](const auto& e) { return e[0] == id; });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    Engine::Current();
    Settings::Set(ObscuredPrefs::SaltSetting, "fuzz-salt");
    Settings::Set("app.deviceId", "fuzz-device");
    Prefs::Open(fuzz::ScratchFolder());
    PlayerStats::Initialize(PlayerData::Stats());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::AsText(data, size));
    const Weapons weapons = PlayerData::ParseOpenWeapons(text);
    const std::string formatted = PlayerData::FormatOpenWeapons(weapons);
    FUZZ_CHECK(PlayerData::ParseOpenWeapons(formatted) == weapons);
    FUZZ_CHECK(PlayerData::FormatOpenWeapons(PlayerData::ParseOpenWeapons(formatted)) == formatted);

    // The operations on the text as the store holds it.
    PlayerData& player = PlayerData::Instance();
    PlayerStats::Set<std::string>(StatKeys::OpenWeaponIds, text);
    FUZZ_CHECK(player.OpenWeapons() == weapons);
    const int32_t id = weapons.empty() ? 2 : weapons.front()[0];
    const bool repeated =
        std::count_if(weapons.begin(), weapons.end(), [id](const auto& e) { return e[0] == id; }) > 1;
    try {
        player.UpdateWeapon(id, 5);
        FUZZ_CHECK(!repeated);
        FUZZ_CHECK(player.OpenWeapons().back() == (PlayerData::WeaponEntry{id, 5}));
        player.RemoveWeapon(id);
        FUZZ_CHECK(!Owns(player.OpenWeapons(), id));
    } catch (const std::logic_error&) {
        FUZZ_CHECK(repeated);  // two entries of one weapon are a logic error, nothing else
    }
    player.AddWeapon(id, -1);
    FUZZ_CHECK(Owns(player.OpenWeapons(), id));
    return 0;
}
