/*
 * Boots the game and keeps its level loop turning through callbacks and events. Once the GM client
 * is ready, InitializeGame calls LoadMiniGame, which covers the screen and has InGameController
 * build the level. When that controller raises GameEnded, OnGameEnded records the result, disposes
 * of the level and calls LoadMiniGame again. The GameStarted and GameEnded subscriptions serve one
 * level each and are renewed on every load. Stats are written when the application pauses or
 * quits.
 */
#include "game/flow/game_controller.h"

#include <memory>

#include "data/player_data.h"
#include "data/stats/player_stats.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/game_content_types.h"
#include "game/flow/in_game_controller.h"
#include "platform/core/log.h"
#include "platform/device/input.h"
#include "platform/storage/prefs.h"
#include "toolkit/analytics/kes_analytics_controller.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_controller_base.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/panel_manager.h"

void GameController::OnAwake() {
    // A store that cannot be opened must not keep the game from starting: it plays on the
    // defaults. A damaged database or value is already replaced by defaults inside the store.
    try {
        // Only PrefsError is caught here; an exception of another type leaves OnAwake and skips
        // the rest of the boot.
        PlayerStats::Initialize(PlayerData::Stats());
    } catch (const PrefsError& e) {
        // Said on the engine log: the player must hear that nothing will be kept.
        Log::Error(std::string("GameController: the stored stats cannot be read, playing on the defaults: ") +
                   e.what());
    }
    Input::SetMultiTouchEnabled(false);
    if (PanelManager* panels = Nav::Panel()) panels->Open(GameContentTypes::LoadingPanel);
    // Held through an ObjectPtr because the client may become ready after this controller is gone.
    ObjectPtr<GameController> self(this);
    KesGmControllerBase::DoAfterInitialized([self] {
        if (GameController* game = self.Get()) game->InitializeGame();
    });
}

void GameController::SetIsInitialized(bool value) {
    if (value == _isInitialized) return;
    // Stored before the event is raised, since the handlers made by DoAfterInitialized read the
    // flag.
    _isInitialized = value;
    Initialized.Raise(value);
}

void GameController::DoAfterInitialized(std::function<void()> action) {
    if (_isInitialized) {
        action();
        return;
    }
    ObjectPtr<GameController> self(this);
    // The handler has to name its own subscription to remove it, but that exists only after
    // Subscribe returns; the shared holder is filled in then.
    auto subscription = std::make_shared<EventSubscription>();
    *subscription = Initialized.Subscribe([self, subscription, action = std::move(action)](bool) {
        // A raise with false leaves the action waiting for a later one.
        if (!self || !self->_isInitialized) return;
        Initialized.Unsubscribe(*subscription);
        action();
    });
}

void GameController::InsufficientFunds() {
    if (InsufficientFundOccured.HasListeners()) InsufficientFundOccured.Raise();
}

void GameController::InitializeGame() {
    SetIsInitialized(true);
    LoadMiniGame();
}

void GameController::LoadMiniGame() {
    // The level is built only once the cover reports the screen hidden, and the cover lifts from
    // the callback that runs after the game has started. The lambdas look both objects up when
    // they run instead of keeping pointers to them.
    if (CrossfadeBehaviour* cover = CrossfadeBehaviour::Instance())
        cover->BeginTransition([] {
            if (InGameController* game = InGameController::Instance())
                game->Initialize([] {
                    if (CrossfadeBehaviour* c = CrossfadeBehaviour::Instance()) c->EndTransition(nullptr);
                });
        });
    InGameController::GameStarted.Subscribe(this, &GameController::OnGameStarted);
    InGameController::GameEnded.Subscribe(this, &GameController::OnGameEnded);
}

void GameController::OnGameStarted() {
    // Removed after one use because LoadMiniGame subscribes again for the next level.
    InGameController::GameStarted.Unsubscribe(this, &GameController::OnGameStarted);
    if (KesGmPlayerProgress* progress = KesGm::PlayerProgress()) progress->StartProgress();
}

void GameController::OnGameEnded(bool success) {
    InGameController::GameEnded.Unsubscribe(this, &GameController::OnGameEnded);
    PlayerData& player = PlayerData::Instance();
    if (!player.FirstLevelCompleted()) {
        KesAnalyticsController::ReportFirstLevelCompleted();
        player.SetFirstLevelCompleted(true);
    }
    if (KesGmPlayerProgress* progress = KesGm::PlayerProgress()) progress->StopProgress(success ? 1 : 0);
    // Must precede LoadMiniGame, as the next level is chosen from this number: a win at 4 leads to
    // 5, a loss plays 4 again.
    if (success) player.SetPlayerLevel(player.PlayerLevel() + 1);
    // Releases the finished level before InGameController is asked for another, as it keeps track
    // of just one.
    if (InGameController* game = InGameController::Instance()) game->Dispose();
    if (PanelManager* panels = Nav::Panel()) panels->Close();
    LoadMiniGame();
}

void GameController::OnApplicationPause(bool paused) {
    // Mobile systems may end a paused application without a quit call, so going into the pause is
    // the moment to save; resuming needs nothing.
    if (paused) SaveStats("OnApplicationPause");
}

void GameController::OnApplicationQuit() { SaveStats("OnApplicationQuit"); }

// A failed write keeps the stats dirty for the next pass; it must not end the game.
void GameController::SaveStats(const char* moment) {
    try {
        PlayerStats::SaveDirtyStats();
    } catch (const PrefsError& e) {
        _log.Error(std::string("The stats could not be written: ") + e.what(), moment);
    }
}
