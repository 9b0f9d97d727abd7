// The autoplay bot: a finger held on the touch surface where the held weapon aims at a character
// still in the field, moved on to another after every shot and lifted when the level is
// complete. At a level's start it picks, on the weapon bar, a weapon it still has bought shots
// of, or else buys the dearest it can afford (dragging the bar when the button is out of view);
// on the game-over panel it presses the claim or retry button. It reports every purchase and
// every level played and, after the levels asked for, rests and says it is done (the program
// then ends the run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Button;
class FieldController;
class CharController;
class WeaponBase;
struct WeaponData;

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
    std::string bought;  // the weapon bought at its start, if any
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
    // The ground point to aim the held weapon at for its blast to come at `blastAt`.
    static Vector3 LeadFor(Vector3 blastAt);
    static std::string Line(const LevelReport& report);
    // "bought Grenade for 220 coins (balance 31)"
    static std::string PurchaseLine(const std::string& weapon, int cost, int balance);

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
    int _shopDrags = 0;  // drags of the bar this level, to bring a button into view
    bool _shotSinceTarget = false;

    int _balance = 0;  // the last balance seen, to tell earnings from spending

    void OnCoinsChanged();
    void OnGameStarted();
    void OnLevelCompleted(bool isSuccess);
    void OnGameEnded(bool success);
    void Aim(FieldController& field);
    void OnFired(WeaponBase& weapon);
    void OnBought(const WeaponData& weapon);
    // Picks the dearest weapon it holds bought shots of, or else buys the dearest it can afford;
    // true when it touched the bar this frame (a tap, or a drag bringing the button into view).
    bool Shop();
    Button* ShopButton() const;
    bool DragIntoView(const Button& button);
    void Lift();
    void PressGameOverButton();
};
