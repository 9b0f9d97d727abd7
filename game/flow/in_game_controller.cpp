/*
 * Takes one level from its name in the list to its game-over panel. Initialize loads the asset,
 * instantiates its template and hands the level a callback that opens the in-game panel and starts
 * the game. The level's static Completed event then leads through EndGame to a delayed routine,
 * which shows the panel carrying the callback that raises GameEnded. Dispose must follow before
 * the next Initialize, since _currentLevel holds a single level.
 */
#include "game/flow/in_game_controller.h"

#include <exception>

#include "data/player_data.h"
#include "game/flow/game_content_types.h"
#include "game/flow/level_asset.h"
#include "game/screens/game_over_panel_params.h"
#include "game/tutorials/tutorial_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "toolkit/coroutines/enumerator_extensions.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/panel_manager.h"
#include "toolkit/utils/random.h"

InGameController::InGameController(const Definition& d)
    : _levelList(d.levels), _levelListName(d.levelListName) {}

void InGameController::ValidateLevels(const std::vector<std::string>& levels, const std::string& listName) {
    if (levels.empty()) throw LevelListError(listName + ": the level list has no entries");
    for (size_t i = 0; i < levels.size(); ++i) {
        try {
            // Uses the same prefix and loader as play does, so an entry that passes here has been
            // found and parsed the way the game will load it.
            LevelAssets::Load(LevelPathPrefix + levels[i]);
        } catch (const std::exception& e) {
            // Entries are counted from 1 in the message, so index 0 reads as entry 1.
            throw LevelListError(listName + ": entry " + std::to_string(i + 1) + " \"" + levels[i] +
                                 "\" has no usable level template: " + e.what());
        }
    }
}

std::string InGameController::LevelNameFor(int playerLevel) const {
    const int count = static_cast<int>(_levelList.size());
    if (count == 0) return {};
    // Player levels count from 1. With three entries, levels 1, 2 and 3 give indexes 0, 1 and 2,
    // and level 4 gives 0 again. Level 0 would give -1, which at() answers with std::out_of_range.
    const int index = (playerLevel - 1) % count;  // truncating: the sign follows the dividend
    return _levelList.at(static_cast<size_t>(index));
}

std::shared_ptr<const LevelAsset> InGameController::GetLevelToLoad(int playerLevel) {
    if (_levelList.empty()) {
        _log.Error(_levelListName + " has no levels", "GetLevelToLoad");
        return nullptr;
    }
    const std::string name = LevelNameFor(playerLevel);
    try {
        return LevelAssets::Load(LevelPathPrefix + name);
    } catch (const std::exception& e) {
        // A level that fails to load becomes a log entry and a null result, which Initialize takes
        // as the signal to stop.
        _log.Error(_levelListName + ": level \"" + name + "\" cannot be loaded: " + e.what(),
                   "GetLevelToLoad");
        return nullptr;
    }
}

void InGameController::Initialize(std::function<void()> callback) {
    std::shared_ptr<const LevelAsset> level = GetLevelToLoad(PlayerData::Instance().PlayerLevel());
    if (!level) return;
    GameObject& root = Instantiate(level->levelTemplate);
    _currentLevel = root.GetComponent<LevelBehaviour>();
    // Without this component nothing would raise Completed for the level, so the new object is
    // removed and the callback is not run.
    if (!_currentLevel) {
        _log.Error("level \"" + level->name + "\" has no LevelBehaviour at its root", "Initialize");
        Destroy(root);
        return;
    }
    // The order matters: the in-game panel is requested first, then the game starts, and the
    // caller's callback comes last, so that what it reveals is already running.
    _currentLevel->Initialize([this, callback = std::move(callback)] {
        if (PanelManager* panels = Nav::Panel()) panels->ChangePanel(GameContentTypes::InGamePanel);
        StartGame();
        if (callback) callback();
    });
}

void InGameController::Dispose() {
    // The pointer is null when no level was created or its object is already gone, so a repeated
    // call does no harm.
    if (LevelBehaviour* level = _currentLevel.Get()) {
        level->Dispose();
        Destroy(level->gameObject());
    }
    _currentLevel = nullptr;
}

// Completed is static and can outlive this component, so the subscription must not stay behind.
void InGameController::OnDisable() { UnRegisterEvents(); }

void InGameController::StartGame() {
    // Subscribes before announcing the start, so a completion caused by a GameStarted listener is
    // still heard.
    RegisterEvents();
    if (GameStarted.HasListeners()) GameStarted.Raise();
}

void InGameController::RegisterEvents() {
    LevelBehaviour::Completed.Subscribe(this, &InGameController::OnLevelCompleted);
}

void InGameController::UnRegisterEvents() {
    LevelBehaviour::Completed.Unsubscribe(this, &InGameController::OnLevelCompleted);
}

void InGameController::OnLevelCompleted(bool isSuccess) {
    EndGame(isSuccess);
    if (TutorialController* tutorials = TutorialController::Instance()) tutorials->StopActiveTutorial();
}

void InGameController::EndGame(bool success) {
    // Unsubscribing first means a second Completed from the same level cannot start another
    // game-over routine.
    UnRegisterEvents();
    EnumeratorExtensions::StartCoroutine(EndGameRoutine(success).Named("InGameController", "EndGameRoutine"),
                                         false, {});
}

// Free of the controller: it runs on the scheduler, which outlives scenes.
Routine InGameController::EndGameRoutine(bool success) {
    co_yield WaitForSeconds{1.0f};
    Log::Plain("GameoverPanel");
    // The score is a random draw from 100 to 199 and does not depend on how the level went.
    const int score = Random::Range(ScoreMin, ScoreMax);
    // GameEnded is not raised here but when the callback held by the panel's parameters is run;
    // the result is captured by value because this routine may have finished by then.
    auto params = std::make_shared<GameOverPanelParams>(success, score, [success] {
        if (GameEnded.HasListeners()) GameEnded.Raise(success);
    });
    if (PanelManager* panels = Nav::Panel()) panels->ChangePanel(params);
}
