/*
 * Maps gameplay events to sounds by subscribing one small handler per event. Enabling and
 * disabling run the same list in Listen, so what one adds the other removes, and a new cue needs
 * its line there to be heard. Most handlers play a fixed sound, while shots and blasts pick theirs
 * from the name of the weapon's object. Coins are thinned out by real time, and the knock-out also
 * asks the combo controller for its count.
 */
#include "game/sound/sound_cues.h"

#include "game/flow/game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/screens/combo_controller.h"
#include "game/screens/in_game_panel.h"
#include "game/screens/moving_coin_animator.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_base.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

SoundCues::SoundCues(const Definition& d)
    : _inGame(d.inGame), _combo(d.combo), _claimButton(d.claimButton), _music(d.music) {}

void SoundCues::Start() {
    if (!_music.empty()) Audio::PlayMusic(_music);
}

void SoundCues::OnEnable() { Listen(true); }
void SoundCues::OnDisable() { Listen(false); }

namespace {

// One subscription of the handler, or none.
template <typename... Args>
void Hold(Event<Args...>& event, SoundCues* cues, void (SoundCues::*handler)(Args...), bool on) {
    // Removing first keeps a repeated Listen(true) from doubling the sound; with `on` false this
    // is the whole job.
    event.Unsubscribe(cues, handler);
    if (on) event.Subscribe(cues, handler);
}

}  // namespace

void SoundCues::Listen(bool on) {
    Hold(WeaponBase::Fired, this, &SoundCues::OnFired, on);
    Hold(WeaponBase::Exploded, this, &SoundCues::OnExploded, on);
    Hold(MovingCoinAnimator::CoinArrived, this, &SoundCues::OnCoinArrived, on);
    Hold(WeaponUIElement::Bought, this, &SoundCues::OnBought, on);
    Hold(GameController::InsufficientFundOccured, this, &SoundCues::OnInsufficientFunds, on);
    Hold(LevelBehaviour::Completed, this, &SoundCues::OnLevelCompleted, on);
    Hold(Button::AnyClicked, this, &SoundCues::OnButton, on);
    // These two events belong to single objects rather than to a class, so a null panel or button
    // just leaves its cue out.
    if (InGamePanel* panel = _inGame.Get()) Hold(panel->MoneyEarned, this, &SoundCues::OnKnockOut, on);
    if (Button* claim = _claimButton.Get()) Hold(claim->OnClick, this, &SoundCues::OnClaim, on);
}

// A weapon's object is named after its kind ("Bazooka", "BaseballBat").
void SoundCues::OnFired(WeaponBase& weapon) { Audio::Play(SoundNames::Shot(weapon.gameObject().Name())); }

void SoundCues::OnExploded(WeaponBase& weapon, const Vector3&) {
    Audio::Play(SoundNames::Explosion(weapon.gameObject().Name()));
}

// The knock-out, and from the second kill of a series the combo's step over it.
void SoundCues::OnKnockOut(Vector3) {
    Audio::Play(SoundNames::kKnockOut);
    const ComboController* combo = _combo.Get();
    if (combo && combo->ComboCount() >= SoundNames::kFirstComboStep)
        Audio::Play(SoundNames::ComboStep(combo->ComboCount()));
}

void SoundCues::OnCoinArrived() {
    const double now = Time::RealtimeSinceStartup();
    // A negative _lastCoin means no coin has sounded yet, so the first one passes. Skipped coins
    // leave the time alone: with arrivals at 10.00, 10.05 and 10.08 the second is dropped, and the
    // third plays, 0.08 after the first.
    if (_lastCoin >= 0 && now - _lastCoin < CoinGap) return;
    _lastCoin = now;
    Audio::Play(SoundNames::kCoin);
}

void SoundCues::OnBought(const WeaponData&) { Audio::Play(SoundNames::kPurchase); }
void SoundCues::OnInsufficientFunds() { Audio::Play(SoundNames::kNoCoins); }

void SoundCues::OnLevelCompleted(bool success) {
    // A lost level makes no sound here.
    if (success) Audio::Play(SoundNames::kLevelComplete);
}

void SoundCues::OnClaim() { Audio::Play(SoundNames::kClaim); }
void SoundCues::OnButton(Button&) { Audio::Play(SoundNames::kClick); }
