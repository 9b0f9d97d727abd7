// The game's first scene, built in code in one place: camera and rig, light, ground, the GM and
// analytics controllers, the navigation root with its managers and the dimming, the panels and
// their UI, the touch surface, the tutorials, the crossfade cover, the confetti, the game's own
// controllers, the sound cues and, for autoplay, the bot finger.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/flow/confetti_behaviour.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/input/input_controller.h"
#include "game/scene/bot_finger.h"
#include "game/scene/game_panels.h"
#include "game/scene/game_start_state.h"
#include "game/screens/hud_placer.h"
#include "game/sound/sound_cues.h"
#include "game/tutorials/tutorial_controller.h"
#include "platform/animation/camera_rig.h"
#include "platform/render/camera.h"
#include "toolkit/gm/kes_gm_controller_base.h"
#include "toolkit/navigation/navigation_scene.h"

struct GameSceneDefinition {
    std::string levelList = "Levels/LevelList";  // resource path of the level list
    int autoplayLevels = 0;                      // the bot plays this many; -1 no limit; 0 no bot
    std::optional<uint32_t> seed{};              // none: picked at random (and kept in GameScene)
    BotFingerDefinition bot{};                   // its levels come from autoplayLevels
    GameStartState start{};                      // the player state and screen to start in
};

struct GameScene {
    uint32_t seed = 0;
    Camera* camera = nullptr;
    CameraNoise* cameraNoise = nullptr;
    KesGmControllerBase* gm = nullptr;
    NavigationScene navigation;
    GamePanels panels;
    InputController* input = nullptr;
    TutorialController* tutorials = nullptr;
    HudPlacer* hud = nullptr;  // the HUD's layout for the screen
    CrossfadeBehaviour* crossfade = nullptr;
    ConfettiBehaviour* confetti = nullptr;
    InGameController* inGame = nullptr;
    GameController* game = nullptr;
    SoundCues* sounds = nullptr;
    BotFinger* bot = nullptr;             // with autoplay only
    StartScreenOpener* opener = nullptr;  // with a start screen only
};

// Throws LevelListError or LevelFileError, naming the file and the entry or field, when the
// level list or one of its levels cannot be played.
GameScene BuildGameScene(const GameSceneDefinition& definition = {});
// The scene the settings ask for: "game.seed", "game.autoplayLevels" and the start state
// ("game.startLevel", "game.coins", "game.openWeapons", "game.open").
GameScene BuildGameSceneFromSettings();
