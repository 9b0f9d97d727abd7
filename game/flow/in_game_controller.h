// Runs one level at a time: picks the level for the player's level number from the level list
// (wrapping round after the last entry), creates it, opens the in-game panel, and when the level
// is complete shows the game-over panel with the score.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/flow/level_behaviour.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "toolkit/utils/kes_log.h"
#include "toolkit/utils/singleton_behaviour.h"

struct LevelAsset;

// The level list is empty or names a level that has no template; the message names the list and
// the entry.
class LevelListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InGameControllerDefinition {
    std::vector<std::string> levels{};  // level names in play order
    std::string levelListName = "the level list";
};

class InGameController final : public SingletonBehaviour<InGameController> {
public:
    using Definition = InGameControllerDefinition;
    explicit InGameController(const Definition& d = {});

    static constexpr const char* LevelPathPrefix = "Levels/Level_";
    static constexpr int ScoreMin = 100;  // inclusive
    static constexpr int ScoreMax = 200;  // exclusive

    static inline Event<> GameStarted;
    static inline Event<bool> GameEnded;

    // Loads and starts the level of the current player level; the callback runs once it started.
    void Initialize(std::function<void()> callback);
    // The finished level's object goes at the end of the frame.
    void Dispose();

    const std::vector<std::string>& Levels() const { return _levelList; }
    LevelBehaviour* CurrentLevel() const { return _currentLevel.Get(); }
    // The level list entry a player level plays: the list from its start, then again.
    std::string LevelNameFor(int playerLevel) const;
    // Throws LevelListError unless the list has entries and each loads as a level.
    static void ValidateLevels(const std::vector<std::string>& levels, const std::string& listName);

protected:
    void OnAwake() override {}
    void OnDisable() override;

private:
    KesLog _log{"InGameController", DebugLevels::Info};
    std::vector<std::string> _levelList;
    std::string _levelListName;
    ObjectPtr<LevelBehaviour> _currentLevel;

    std::shared_ptr<const LevelAsset> GetLevelToLoad(int playerLevel);
    void StartGame();
    void RegisterEvents();
    void UnRegisterEvents();
    void OnLevelCompleted(bool isSuccess);
    void EndGame(bool success);
    static Routine EndGameRoutine(bool success);
};
