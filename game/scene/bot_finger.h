// The autoplay bot: a finger held on the touch surface where the held weapon aims at a character
// still in the field, moved on to another after every shot and lifted when the level is
// complete. At a level's start it buys, through the weapon bar, a weapon it can afford; on the
// game-over panel it presses the claim or retry button. It reports every level played and,
// after the levels asked for, rests and says it is done (the program then ends the run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class FieldController;
class CharController;
class WeaponBase;

struct BotFingerDefinition {
    int levels = -1;               // levels to play; -1: no limit
    float retargetSeconds = 2.0f;  // game seconds on one target without a shot before another
    bool buyWeapons = true;
    float pressDelay = 0.4f;  // real seconds the game-over panel is shown before the press
    bool printLevels = true;  // a line per level on stdout
};

struct LevelReport {
    int level = 0;  // the player level it was played at
    std::string name;
    int characters = 0;
    int charactersOut = 0;
    int coins = 0;       // earned in the level, kills and score
    int spent = 0;       // on weapons
    int balance = 0;     // at its end
    double seconds = 0;  // game time from its start to its end
    bool success = false;
};

class BotFinger final : public Behaviour {
public:
    using Definition = BotFingerDefinition;
    explicit BotFinger(const Definition& d = {}) : _d(d) {}

    // The finger's place so that the held weapon aims at `aim` (both screen pixels).
    static Vector2 FingerFor(Vector2 aim);
    static std::string Line(const LevelReport& report);

    const std::vector<LevelReport>& Reports() const { return _reports; }
    int Levels() const { return _d.levels; }
    // It has played the levels asked for and touches nothing any more.
    bool Done() const { return _d.levels >= 0 && static_cast<int>(_reports.size()) >= _d.levels; }
    bool FingerDown() const { return _down; }
    Event<const LevelReport&> LevelPlayed;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Definition _d;
    std::vector<LevelReport> _reports;
    LevelReport _current;
    double _startTime = 0;
    bool _playing = false;
    bool _down = false;
    Vector2 _finger{0, 0};
    ObjectPtr<CharController> _target;
    double _targetSince = 0;
    double _gameOverSince = -1;
    bool _pressedButton = false;
    bool _shopped = false;
    bool _shotSinceTarget = false;

    int _balance = 0;  // the last balance seen, to tell earnings from spending

    void OnCoinsChanged();
    void OnGameStarted();
    void OnLevelCompleted(bool isSuccess);
    void OnGameEnded(bool success);
    void Aim(FieldController& field);
    void OnFired(WeaponBase& weapon);
    // Taps the buy button of the dearest weapon it can afford; true when it tapped one.
    bool Shop();
    void Lift();
    void PressGameOverButton();
};
