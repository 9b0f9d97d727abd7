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

void SoundCues::Listen(bool on) {
    WeaponBase::Fired.Unsubscribe(this, &SoundCues::OnFired);
    WeaponBase::Exploded.Unsubscribe(this, &SoundCues::OnExploded);
    MovingCoinAnimator::CoinArrived.Unsubscribe(this, &SoundCues::OnCoinArrived);
    WeaponUIElement::Bought.Unsubscribe(this, &SoundCues::OnBought);
    GameController::InsufficientFundOccured.Unsubscribe(this, &SoundCues::OnInsufficientFunds);
    LevelBehaviour::Completed.Unsubscribe(this, &SoundCues::OnLevelCompleted);
    Button::AnyClicked.Unsubscribe(this, &SoundCues::OnButton);
    if (InGamePanel* panel = _inGame.Get()) panel->MoneyEarned.Unsubscribe(this, &SoundCues::OnKnockOut);
    if (Button* claim = _claimButton.Get()) claim->OnClick.Unsubscribe(this, &SoundCues::OnClaim);
    if (!on) return;
    WeaponBase::Fired.Subscribe(this, &SoundCues::OnFired);
    WeaponBase::Exploded.Subscribe(this, &SoundCues::OnExploded);
    MovingCoinAnimator::CoinArrived.Subscribe(this, &SoundCues::OnCoinArrived);
    WeaponUIElement::Bought.Subscribe(this, &SoundCues::OnBought);
    GameController::InsufficientFundOccured.Subscribe(this, &SoundCues::OnInsufficientFunds);
    LevelBehaviour::Completed.Subscribe(this, &SoundCues::OnLevelCompleted);
    Button::AnyClicked.Subscribe(this, &SoundCues::OnButton);
    if (InGamePanel* panel = _inGame.Get()) panel->MoneyEarned.Subscribe(this, &SoundCues::OnKnockOut);
    if (Button* claim = _claimButton.Get()) claim->OnClick.Subscribe(this, &SoundCues::OnClaim);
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
    if (_lastCoin >= 0 && now - _lastCoin < CoinGap) return;
    _lastCoin = now;
    Audio::Play(SoundNames::kCoin);
}

void SoundCues::OnBought(const WeaponData&) { Audio::Play(SoundNames::kPurchase); }
void SoundCues::OnInsufficientFunds() { Audio::Play(SoundNames::kNoCoins); }

void SoundCues::OnLevelCompleted(bool success) {
    if (success) Audio::Play(SoundNames::kLevelComplete);
}

void SoundCues::OnClaim() { Audio::Play(SoundNames::kClaim); }
void SoundCues::OnButton(Button&) { Audio::Play(SoundNames::kClick); }
