// What the game scene can be told to start in, for screenshots of a headless run and for trying a
// level or the weapon bar by hand: the player's level, coins and weapons in place of the stored
// ones, and one screen opened over the first level once it plays.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "data/player_data.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

class CrossfadeBehaviour;
class InGameController;

// A screen the game does not open by itself at start: the tracking-consent overlay and the
// update-required popup (the backend asks for them), the game-over panel of a won or a lost
// level (the level ends so), the debug panel (F1).
enum class StartScreen { None, Consent, UpdateRequired, Victory, Defeat, DebugPanel };

struct GameStartState {
    // Each given value replaces the stored one at boot and is kept like any later change.
    std::optional<int32_t> playerLevel{};  // picks the level of the list and what the bar unlocks
    std::optional<int32_t> coins{};
    std::optional<std::vector<PlayerData::WeaponEntry>> openWeapons{};
    StartScreen open = StartScreen::None;

    // "game.startLevel", "game.coins", "game.openWeapons", "game.open"; a malformed value throws
    // SettingsError naming the key.
    static GameStartState FromSettings();
    // Puts the given values into the player data; the stats must be loaded.
    void ApplyToPlayer() const;
};

struct StartScreenOpenerDefinition {
    StartScreen screen = StartScreen::None;
    InGameController* inGame = nullptr;
    CrossfadeBehaviour* cover = nullptr;  // none: nothing to wait for
};

// Opens its screen once, in the first frame where a level plays and the cover has cleared.
class StartScreenOpener final : public Behaviour {
public:
    using Definition = StartScreenOpenerDefinition;
    explicit StartScreenOpener(const Definition& d);

    bool Opened() const { return _opened; }

protected:
    void Update() override;

private:
    StartScreen _screen;
    ObjectPtr<InGameController> _inGame;
    ObjectPtr<CrossfadeBehaviour> _cover;
    bool _opened = false;

    void Open();
};
