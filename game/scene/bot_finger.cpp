/*
 * Plays the game by queueing pointer presses, moves and releases with the event system, and keeps
 * a tally of each level. Game events set flags and fill _current; Update reads the flags every
 * frame and chooses between resting, the game-over button, the weapon bar and aiming. Aim goes
 * from a character to a ground point, then to a screen point and last to a finger position. _down
 * tells whether the bot holds a press; taps and bar drags queue their own release and leave it
 * alone. Completed has to come before GameEnded for the character counts to be in the report.
 */
#include "game/scene/bot_finger.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "data/player_data.h"
#include "data/stat_keys.h"
#include "data/stats/player_stats.h"
#include "game/characters/char_controller.h"
#include "game/characters/char_spine_behaviour.h"
#include "game/field/field_controller.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/input/input_controller.h"
#include "game/screens/game_over_panel.h"
#include "game/screens/in_game_panel.h"
#include "game/weapons/kinds/baseball_bat_behaviour.h"
#include "game/weapons/kinds/grenade_behaviour.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_controller.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/panel_manager.h"
#include "toolkit/utils/random.h"

namespace {

constexpr float kInward = 1.4f;      // a blast this far inside its target pushes it outwards
constexpr int kMaxShopDrags = 3;     // a level; the bar is no wider than that
constexpr float kInViewMargin = 40;  // pixels a button's centre keeps inside the bar's view

// The transformed centre is handed to the event system as a pointer position, so this holds only
// for canvases whose world units are screen pixels.
Vector2 Centre(const Button& button) {
    const auto& rect = static_cast<const RectTransform&>(button.transform());
    const Vector3 centre = rect.TransformPoint({rect.Rect().Center(), 0});
    return {centre.x, centre.y};
}

bool Usable(const Button* button) { return button && button->IsActiveAndEnabled() && button->Interactable(); }

}  // namespace

// The weapons aim up and to the left of the finger by their finger offset, the bat right under
// it.
Vector2 BotFinger::FingerFor(Vector2 aim) {
    WeaponController* weapons = FindObjectOfType<WeaponController>();
    WeaponBase* held = weapons ? weapons->CurrentWeapon() : nullptr;
    // Undoes the weapon's own offset: with an offset of (40, 100), an aim at (500, 600) needs the
    // finger at (540, 500). With no weapon held the aim point itself is used.
    if (!held || dynamic_cast<BaseballBatBehaviour*>(held)) return aim;
    return {aim.x + held->FingerOffset().x, aim.y - held->FingerOffset().y};
}

std::string BotFinger::PurchaseLine(const std::string& weapon, int cost, int balance) {
    return fmt::format("bought {} for {} coins (balance {})", weapon, cost, balance);
}

std::string BotFinger::Line(const LevelReport& r) {
    const std::string spent = r.spent > 0 ? fmt::format(", {} spent", r.spent) : std::string();
    return fmt::format(
        "level {} ({}): {} of {} characters out, +{} coins{} (balance {}), {:.1f} s of game time", r.level,
        r.name, r.charactersOut, r.characters, r.coins, spent, r.balance, r.seconds);
}

void BotFinger::Start() {
    InGameController::GameStarted.Subscribe(this, &BotFinger::OnGameStarted);
    InGameController::GameEnded.Subscribe(this, &BotFinger::OnGameEnded);
    LevelBehaviour::Completed.Subscribe(this, &BotFinger::OnLevelCompleted);
    WeaponBase::Fired.Subscribe(this, &BotFinger::OnFired);
    WeaponUIElement::Bought.Subscribe(this, &BotFinger::OnBought);
    // Without the currency stat there is nothing to subscribe to. The balance read here is the
    // base that the first change is measured against.
    if (PlayerStats::HasStat(StatKeys::CurrencyAmount)) {
        PlayerData::Stats().At(StatKeys::CurrencyAmount).Changed.Subscribe(this, &BotFinger::OnCoinsChanged);
        _balance = PlayerData::Instance().CurrencyAmount();
    }
}

// Only the difference from the last balance seen is known, so its sign decides: 251 falling to 31
// adds 220 to spent, 31 rising to 40 adds 9 to coins.
void BotFinger::OnCoinsChanged() {
    const int balance = PlayerData::Instance().CurrencyAmount();
    if (balance > _balance) _current.coins += balance - _balance;
    if (balance < _balance) _current.spent += _balance - balance;
    _balance = balance;
}

// Mirrors Start: the class-wide events and the player's stats outlive this component and must not
// keep a handler to it.
void BotFinger::OnDestroy() {
    InGameController::GameStarted.Unsubscribe(this, &BotFinger::OnGameStarted);
    InGameController::GameEnded.Unsubscribe(this, &BotFinger::OnGameEnded);
    LevelBehaviour::Completed.Unsubscribe(this, &BotFinger::OnLevelCompleted);
    WeaponBase::Fired.Unsubscribe(this, &BotFinger::OnFired);
    WeaponUIElement::Bought.Unsubscribe(this, &BotFinger::OnBought);
    if (PlayerStats::HasStat(StatKeys::CurrencyAmount))
        PlayerData::Stats()
            .At(StatKeys::CurrencyAmount)
            .Changed.Unsubscribe(this, &BotFinger::OnCoinsChanged);
}

void BotFinger::OnGameStarted() {
    _playing = true;
    _startTime = Time::TimeSinceStart();
    // Clears the last level's figures, which are already copied into _reports; the fields below
    // are filled in after this, or they would be wiped.
    _current = {};
    _current.level = PlayerData::Instance().PlayerLevel();
    if (InGameController* game = InGameController::Instance())
        _current.name = game->LevelNameFor(_current.level);
    _balance = PlayerData::Instance().CurrencyAmount();
    _target = nullptr;
    // Negative means the game-over panel has not been seen since this level began.
    _gameOverSince = -1;
    _pressedButton = false;
    // With buying switched off the level counts as shopped from the start, so Update never calls
    // Shop.
    _shopped = !_d.buyWeapons;
    _shopDrags = 0;
}

void BotFinger::OnFired(WeaponBase&) { _shotSinceTarget = true; }

void BotFinger::OnBought(const WeaponData& weapon) {
    // This name stays when no held weapon matches. The match is by the address of the data, not by
    // Id, so the event must carry the very object the weapon holds.
    std::string name = "weapon " + std::to_string(weapon.Id);
    if (WeaponController* weapons = FindObjectOfType<WeaponController>())
        for (const auto& held : weapons->Weapons())
            if (held && held->Data.get() == &weapon) name = held->gameObject().Name();
    _current.bought = name;
    if (!_d.printLevels) return;
    std::printf("%s\n", PurchaseLine(name, weapon.Cost, PlayerData::Instance().CurrencyAmount()).c_str());
    std::fflush(stdout);
}

void BotFinger::OnLevelCompleted(bool isSuccess) {
    // Stops Update from aiming before the finger goes up; otherwise the next frame would press
    // again.
    _playing = false;
    _current.success = isSuccess;
    if (FieldController* field = FindObjectOfType<FieldController>()) {
        _current.characters = static_cast<int>(field->Chars().size());
        _current.charactersOut = static_cast<int>(field->OutOfFieldChars().size());
    }
    Lift();
}

void BotFinger::OnGameEnded(bool success) {
    _current.success = success;
    _current.seconds = Time::TimeSinceStart() - _startTime;
    _current.balance = PlayerData::Instance().CurrencyAmount();
    // Done counts these reports, so with levels at 3 the third push makes the next Update rest,
    // and that level's game-over button is not pressed. Listeners raised below already find the
    // report in Reports.
    _reports.push_back(_current);
    if (_d.printLevels) {
        std::printf("%s\n", Line(_current).c_str());
        std::fflush(stdout);
    }
    if (LevelPlayed.HasListeners()) LevelPlayed.Raise(_current);
}

// The order matters: a finished bot only lifts, the game-over panel comes before the _playing test
// because _playing is false by then, and shopping comes before aiming.
void BotFinger::Update() {
    if (Done()) {
        Lift();
        return;
    }
    PanelManager* panels = Nav::Panel();
    PanelView* panel = panels ? panels->ActivePanelView() : nullptr;
    if (dynamic_cast<GameOverPanel*>(panel)) {
        Lift();
        // Taken once, on the first frame the panel is seen, and in real time, so the delay does
        // not depend on the game clock.
        if (_gameOverSince < 0) _gameOverSince = Time::RealtimeSinceStartup();
        if (!_pressedButton && Time::RealtimeSinceStartup() - _gameOverSince >= _d.pressDelay)
            PressGameOverButton();
        return;
    }
    if (!_playing || !dynamic_cast<InGamePanel*>(panel)) return;
    // The cover takes touches while it shows; a press that did not reach the touch surface is
    // lifted and made again.
    if (CrossfadeBehaviour* cover = CrossfadeBehaviour::Instance(); cover && cover->gameObject().ActiveSelf())
        return;
    // _down is what the bot has queued, IsPressed what the controller received. A queued press
    // must therefore be delivered before the next Update, or it is lifted here.
    if (_down && !InputController::IsPressed()) {
        Lift();
        return;
    }
    // Shopping needs the finger up, since it queues a press of its own. When it touched the bar,
    // aiming waits for a later frame.
    if (!_shopped && !_down && Shop()) return;
    if (FieldController* field = FindObjectOfType<FieldController>()) Aim(*field);
}

// A grenade rolls on past where it lands, by its roll distance along the throw flattened: a
// player soon learns to throw it that much short.
Vector3 BotFinger::LeadFor(Vector3 blastAt) {
    WeaponController* weapons = FindObjectOfType<WeaponController>();
    auto* grenade = weapons ? dynamic_cast<GrenadeBehaviour*>(weapons->CurrentWeapon()) : nullptr;
    if (!grenade || !grenade->Model()) return blastAt;
    const Vector3 from = grenade->Model()->Position();
    Vector3 aim = blastAt;
    // The roll direction depends on the aim point and the aim point on the roll, so the pair is
    // refined over eight rounds.
    for (int i = 0; i < 8; ++i) {
        // Normalised before it is flattened, so a steep throw leads less: a direction of (0.6,
        // -0.8, 0) shortens the aim by 0.6 of RollDistance. The model must not be at the aim
        // point, as a zero vector cannot be normalised.
        Vector3 along = glm::normalize(aim - from);
        along.y = 0;
        aim = blastAt - along * GrenadeBehaviour::RollDistance;
    }
    return aim;
}

// A character still standing in the field, aimed at a little inside it; the finger sits where
// the weapon's aim lands there, and moves on to another character now and then.
void BotFinger::Aim(FieldController& field) {
    Camera* camera = Camera::Main();
    InputController* input = InputController::Instance();
    if (!camera || !input) return;
    const double now = Time::TimeSinceStart();
    CharController* target = _target.Get();
    // A shot or too long a wait forces a new choice even when the target still stands; the same
    // character may be drawn again.
    const bool stale = _shotSinceTarget || now - _targetSince >= _d.retargetSeconds;
    if (!target || !target->SpineBehaviour() || !target->SpineBehaviour()->IsInField() || stale) {
        _shotSinceTarget = false;
        std::vector<CharController*> standing;
        for (const auto& person : field.Chars())
            if (person && person->SpineBehaviour() && person->SpineBehaviour()->IsInField() &&
                person->CharSpine)
                standing.push_back(person.Get());
        if (standing.empty()) {
            Lift();
            return;
        }
        // Range has to leave out its upper end here, or the index could run past the list.
        target = standing[static_cast<size_t>(Random::Range(0, static_cast<int>(standing.size())))];
        _target = target;
        _targetSince = now;
    }
    Vector3 at = target->CharSpine->Position();
    at.y = 0;
    // Pulls the point towards the field's centre at the origin: (6, 0, 8) is 10 m out and becomes
    // (5.16, 0, 6.88), 8.6 m out. Nearer than kInward it stays put, as the pull would carry it
    // past the centre.
    if (const float out = glm::length(at); out > kInward) at -= at / out * kInward;
    const Vector3 aim = camera->WorldToScreenPoint(LeadFor(at));
    const Vector2 screen = Canvas::ScreenSize();
    Vector2 finger = glm::clamp(FingerFor({aim.x, aim.y}), Vector2{1, 1}, screen - Vector2{1, 1});
    // Parts of the panel over the field (the weapon bar) take the touch themselves: the finger
    // goes up until the touch surface is under it.
    Image* surface = input->RaycastCatcher();
    while (finger.y < screen.y * 0.9f && EventSystem::Current().Raycast(finger) != surface) finger.y += 20;
    EventSystem& events = EventSystem::Current();
    if (!_down) {
        events.QueuePointerDown(finger);
        _down = true;
    } else if (finger != _finger) {
        events.QueuePointerMove(finger);
    }
    _finger = finger;
}

// The bar is built a physics step after the panel opens; until then there is nothing to buy.
bool BotFinger::Shop() {
    WeaponUIController* bar = FindObjectOfType<WeaponUIController>();
    // Leaves _shopped unset, so shopping can be tried again once the bar has elements.
    if (!bar || bar->Elements().empty()) return false;
    Button* button = ShopButton();
    if (!button) {
        _shopped = true;
        return false;
    }
    // Each drag ends this frame's work, and the button is looked up and measured afresh next time.
    // Once the drags are used up the button is tapped where it is.
    if (_shopDrags < kMaxShopDrags && DragIntoView(*button)) {
        ++_shopDrags;
        return true;
    }
    _shopped = true;
    const Vector2 at = Centre(*button);
    EventSystem::Current().QueuePointerDown(at);
    EventSystem::Current().QueuePointerUp(at);
    return true;
}

// As a player would: the shots already paid for first, then the best the balance pays.
Button* BotFinger::ShopButton() const {
    WeaponUIController* bar = FindObjectOfType<WeaponUIController>();
    if (!bar) return nullptr;
    const int coins = PlayerData::Instance().CurrencyAmount();
    const std::vector<PlayerData::WeaponEntry> owned = PlayerData::Instance().OpenWeapons();
    // An entry is read as weapon id, then shots left; a weapon without an entry counts as 0.
    const auto shotsLeft = [&](int32_t id) {
        for (const PlayerData::WeaponEntry& entry : owned)
            if (entry[0] == id) return entry[1];
        return 0;
    };
    const auto button = [](const WeaponUIElement& element, const char* name) {
        Transform* t = element.transform().Find(name);
        Button* b = t ? t->gameObject().GetComponent<Button>() : nullptr;
        return Usable(b) ? b : nullptr;
    };
    Button* pick = nullptr;
    Button* buy = nullptr;
    // Starting at -1 lets a weapon that costs 0 be chosen. The comparisons are strict, so of two
    // equal costs the earlier element wins.
    int pickCost = -1, buyCost = -1;
    for (const auto& element : bar->Elements()) {
        if (!element || !element->Weapon()) continue;
        const WeaponData& weapon = *element->Weapon();
        // Unlimited weapons are passed over here, as they have no bought shots to use up.
        if (weapon.Amount != PlayerData::Unlimited && shotsLeft(weapon.Id) > 0 && weapon.Cost > pickCost)
            if (Button* select = button(*element, "Slot")) {
                pick = select;
                pickCost = weapon.Cost;
            }
        if (weapon.Cost <= coins && weapon.Cost > buyCost)
            if (Button* b = button(*element, "BuyButton")) {
                buy = b;
                buyCost = weapon.Cost;
            }
    }
    // Owned shots win whatever the prices: two shots left of a 100-coin weapon go before buying an
    // affordable one at 220.
    return pick ? pick : buy;
}

// A drag along the bar that brings the button to the middle of its view; false when it is in
// view already.
bool BotFinger::DragIntoView(const Button& button) {
    ScrollRect* scroll = button.gameObject().GetComponentInParent<ScrollRect>();
    auto* view = scroll ? dynamic_cast<RectTransform*>(&scroll->transform()) : nullptr;
    // A button outside any scroll view cannot be dragged, so it is treated as in view and tapped
    // in place.
    if (!view) return false;
    const UiRect rect = view->Rect();
    const Vector3 lo = view->TransformPoint({rect.min, 0}), hi = view->TransformPoint({rect.max, 0});
    const float left = std::min(lo.x, hi.x) + kInViewMargin, right = std::max(lo.x, hi.x) - kInViewMargin;
    const Vector2 at = Centre(button);
    if (at.x >= left && at.x <= right) return false;
    const Vector2 from{(left + right) * 0.5f, at.y};
    // The finger travels as far as the button is off the middle, the other way. For a view from
    // 100 to 900 the limits are 140 and 860 and the middle 500; a button at 1000 gives a drag from
    // 500 to 0.
    const Vector2 to = from + Vector2{from.x - at.x, 0};
    EventSystem& events = EventSystem::Current();
    events.QueuePointerDown(from);
    events.QueuePointerMove((from + to) * 0.5f);
    events.QueuePointerMove(to);
    events.QueuePointerUp(to);
    return true;
}

// Releases at the last finger position and does nothing when the finger is up, so callers may call
// it every frame.
void BotFinger::Lift() {
    if (!_down) return;
    EventSystem::Current().QueuePointerUp(_finger);
    _down = false;
}

void BotFinger::PressGameOverButton() {
    PanelManager* panels = Nav::Panel();
    auto* gameOver = panels ? dynamic_cast<GameOverPanel*>(panels->ActivePanelView()) : nullptr;
    if (!gameOver) return;
    Button* button = Usable(gameOver->ClaimButton()) ? gameOver->ClaimButton() : gameOver->RetryButton();
    // Returns with _pressedButton still false, so Update tries again each frame until the claim
    // button, or failing that the retry button, can be pressed.
    if (!Usable(button)) return;
    const Vector2 at = Centre(*button);
    EventSystem::Current().QueuePointerDown(at);
    EventSystem::Current().QueuePointerUp(at);
    _pressedButton = true;
}
