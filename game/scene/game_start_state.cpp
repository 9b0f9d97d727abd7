/*
 * Turns settings into optional player values and a start screen, then puts them to work in two
 * later steps. Parsing is strict and throws before the scene is built; the values are written once
 * the stats are loaded, and a value that was not given leaves the stored one alone. The opener
 * then checks frame by frame until a level exists and the cover is inactive, and opens its screen
 * a single time.
 */
#include "game/scene/game_start_state.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "game/flow/crossfade_behaviour.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "platform/core/settings.h"
#include "platform/render/debug_panel.h"
#include "toolkit/gm/kes_gm_controller_base.h"
#include "toolkit/gm/kes_gm_idfa_controller.h"

namespace {

constexpr const char* kWeaponsExpected =
    "weapon entries \"id:amount\" separated by commas, an id once each, amounts -1 (unlimited) or more";

// Accepts a number only if it fills the whole text: "12" passes, while "12x", " 12", "+12" and an
// empty text fail, as does a number too big for 32 bits. On failure value may already be changed
// ("12x" leaves 12), so look at the result first.
bool Whole(std::string_view text, int32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// A missing key gives no value, which is different from a given 0. The number is read as 64 bits,
// so one above INT32_MAX is refused and not wrapped by the cast.
std::optional<int32_t> IntAtLeast(const char* key, int32_t least, const char* expected) {
    if (!Settings::Has(key)) return std::nullopt;
    const int64_t value = Settings::GetInt64(key);
    if (value < least || value > INT32_MAX) Settings::ThrowMalformed(key, expected);
    return static_cast<int32_t>(value);
}

// The stored form, strictly: a piece that is no entry is an error here, not skipped.
std::vector<PlayerData::WeaponEntry> Weapons(const char* key) {
    const std::string text = Settings::GetString(key);
    std::vector<PlayerData::WeaponEntry> weapons;
    // In "1:5,2:-1" the first comma is at 3, so the piece is "1:5" and start moves to 4. The next
    // search finds no comma, min() turns npos into the length 8, and start becomes 9, which ends
    // the loop. After "1:5," start is 4, exactly the length, and that happens only with a trailing
    // comma.
    for (size_t start = 0; start < text.size();) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view piece = std::string_view(text).substr(start, comma - start);
        const size_t colon = piece.find(':');
        PlayerData::WeaponEntry entry{};
        const bool parsed = colon != std::string_view::npos && Whole(piece.substr(0, colon), entry[0]) &&
                            Whole(piece.substr(colon + 1), entry[1]);
        // If the piece did not parse, the id compared here may be 0 or half read. That does no
        // harm, as both cases end in the same throw.
        const bool seen = std::any_of(weapons.begin(), weapons.end(),
                                      [&](const PlayerData::WeaponEntry& e) { return e[0] == entry[0]; });
        if (!parsed || entry[1] < PlayerData::Unlimited || seen)
            Settings::ThrowMalformed(key, kWeaponsExpected);
        weapons.push_back(entry);
        start = comma + 1;
        if (start == text.size()) Settings::ThrowMalformed(key, kWeaponsExpected);  // a trailing comma
    }
    return weapons;
}

StartScreen StartScreenOf(const char* key) {
    const std::string name = Settings::GetString(key);
    if (name.empty()) return StartScreen::None;
    if (name == "consent") return StartScreen::Consent;
    if (name == "update") return StartScreen::UpdateRequired;
    if (name == "victory") return StartScreen::Victory;
    if (name == "defeat") return StartScreen::Defeat;
    if (name == "debugPanel") return StartScreen::DebugPanel;
    Settings::ThrowMalformed(key, "consent, update, victory, defeat or debugPanel");
}

}  // namespace

GameStartState GameStartState::FromSettings() {
    GameStartState state;
    state.playerLevel = IntAtLeast("game.startLevel", 1, "a player level from 1 to 2147483647");
    state.coins = IntAtLeast("game.coins", 0, "coins from 0 to 2147483647");
    if (Settings::Has("game.openWeapons")) state.openWeapons = Weapons("game.openWeapons");
    state.open = StartScreenOf("game.open");
    return state;
}

// Tests whether each value is present, so 0 coins or an empty weapon list, when given, does
// replace the stored one.
void GameStartState::ApplyToPlayer() const {
    PlayerData& player = PlayerData::Instance();
    if (playerLevel) player.SetPlayerLevel(*playerLevel);
    if (coins) player.SetCurrencyAmount(*coins);
    if (openWeapons) player.SetOpenWeapons(*openWeapons);
}

StartScreenOpener::StartScreenOpener(const Definition& d)
    : _screen(d.screen), _inGame(d.inGame), _cover(d.cover) {}

// A missing cover counts as cleared, but a missing level controller keeps the screen shut.
void StartScreenOpener::Update() {
    if (_opened || _screen == StartScreen::None) return;
    const InGameController* inGame = _inGame.Get();
    const CrossfadeBehaviour* cover = _cover.Get();
    if (!inGame || !inGame->CurrentLevel() || (cover && cover->gameObject().ActiveSelf())) return;
    // Set before Open(), so the screen is not opened a second time if a listener throws or leads
    // back here.
    _opened = true;
    Open();
}

// Each goes the way the game's own cause would: the GM client's events, the level's end.
void StartScreenOpener::Open() {
    switch (_screen) {
        case StartScreen::Consent:
            KesGmIDFAController::IDFACustomUiAuthorizationInitiated.Raise(false, true);
            break;
        case StartScreen::UpdateRequired:
            KesGmControllerBase::UpdateRequired.Raise();
            break;
        case StartScreen::Victory:
        case StartScreen::Defeat:
            // Both outcomes share one event, told apart by its argument: true for victory, false
            // for defeat.
            if (LevelBehaviour::Completed.HasListeners())
                LevelBehaviour::Completed.Raise(_screen == StartScreen::Victory);
            break;
        case StartScreen::DebugPanel:
            DebugPanel::SetVisible(true);
            break;
        case StartScreen::None:
            break;
    }
}
