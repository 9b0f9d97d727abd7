// The UI of the game's panels and the coin counter, built in code: the loading panel with its
// progress bar, the in-game panel (level, kill count, the weapon bar's scroll area, combo, coin
// bursts), the game-over panel with its victory and defeat layouts, and the coin counter on a
// canvas of its own above the panels. Laid out in units of a 1080 x 1920 portrait screen.
#pragma once

#include "game/screens/combo_controller.h"
#include "game/screens/currency_element.h"
#include "game/screens/game_over_panel.h"
#include "game/screens/in_game_panel.h"
#include "game/screens/loading_panel.h"
#include "game/screens/loading_progress_bar.h"
#include "game/screens/moving_coin_animator.h"
#include "game/screens/screen_frame.h"
#include "game/screens/success_words_element.h"
#include "game/weapons/ui/weapon_bar_builder.h"
#include "platform/ui/ui.h"
#include "toolkit/navigation/navigation_scene.h"

inline constexpr Vector2 kReferenceResolution{1080, 1920};
// Kept clear at the screen's edges (notches, rounded corners), in reference units.
inline constexpr float kSafeSide = 48, kSafeTop = 90, kSafeBottom = 60;

struct CoinCounter {
    CurrencyElement* element = nullptr;
    RectTransform* icon = nullptr;  // where coins fly to
    Text* text = nullptr;
    GameObject* bar = nullptr;      // hidden while the loading panel shows
    RectTransform* left = nullptr;  // where it slides to
    RectTransform* right = nullptr;
};

struct GamePanels {
    CoinCounter coins;
    LoadingPanel* loading = nullptr;
    LoadingProgressBar* progress = nullptr;
    InGamePanel* inGame = nullptr;
    Text* levelText = nullptr;
    RectTransform* kills = nullptr;  // the kill count's pill
    Text* killCount = nullptr;
    ComboController* combo = nullptr;
    SuccessWordsElement* successWords = nullptr;
    MovingCoinAnimator* killCoins = nullptr;
    WeaponBar weaponBar;  // its scroll area, buttons and the cooldown indicator
    ScreenFrame* barFrame = nullptr;
    GameOverPanel* gameOver = nullptr;
    RectTransform* card = nullptr;  // the game-over panel's card
    Text* scoreText = nullptr;
    MovingCoinAnimator* scoreCoins = nullptr;
    Button* claimButton = nullptr;
    Button* retryButton = nullptr;
};

// The layers' canvases get the reference scaling; the views are defined under their content
// types.
GamePanels BuildGamePanels(NavigationScene& navigation, int coinCounterSortingOrder);
