/*
 * Runs the held weapon's cycle of cooldown, aim, shot and ammunition, with helpers for the
 * concrete kinds to build Fire from. Initialize must come first; Activate and Deactivate then take
 * the weapon in and out of use. Update counts the timer down and, while the input is pressed,
 * calls ContinuesFire, which turns the model and, once ready, runs Fire, DecreaseAmmo and the
 * Fired event in that order before restarting the cooldown. AimShot, LaunchProjectile and Explode
 * serve the way from screen point to field hit, and Shake starts a coroutine that lowers the
 * camera noise step by step.
 */
#include "game/weapons/weapon_base.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

#include "data/player_data.h"
#include "game/field/field_controller.h"
#include "game/input/input_controller.h"
#include "game/screens/in_game_panel.h"
#include "game/weapons/ui/weapon_cooldown_shower.h"
#include "game/weapons/weapon_controller.h"
#include "platform/animation/camera_rig.h"
#include "platform/core/engine.h"
#include "platform/device/input.h"
#include "platform/device/screen.h"
#include "platform/render/camera.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/panel_manager.h"
#include "toolkit/utils/random.h"

namespace {

// Uniform in the unit ball.
Vector3 RandomInUnitBall() {
    // Points are drawn in a cube and those outside the ball thrown away: (0.9, 0.9, 0) has squared
    // length 1.62 and is redrawn.
    std::uniform_real_distribution<float> unit(-1, 1);
    for (;;) {
        const Vector3 p{unit(Random::Generator()), unit(Random::Generator()), unit(Random::Generator())};
        if (glm::dot(p, p) <= 1) return p;
    }
}

}  // namespace

WeaponBase::WeaponBase(const Definition& d)
    : Data(d.data),
      _vCam(d.vCam),
      _model(d.model),
      _aimPoint(d.aimPoint),
      _groundLayer(d.groundLayer),
      _fingerOffset(d.fingerOffset) {}

void WeaponBase::Initialize(WeaponController& controller, FieldController* fieldController) {
    _mainCamera = Camera::Main();
    _controller = &controller;
    _fieldController = fieldController;
    // Turns the fraction into pixels in place, 0.04 of a 1000 pixel width becoming 40, so a second
    // call would multiply it again.
    _fingerOffset.x *= static_cast<float>(Screen::Width());
    _fingerOffset.y *= static_cast<float>(Screen::Height());
}

void WeaponBase::Activate() {
    if (Camera* camera = _mainCamera.Get() ? _mainCamera.Get() : Camera::Main())
        transform().SetParent(&camera->transform(), true);
    // HideModelUntilReady may have left the model hidden, and OnDisable drops its pending Ready
    // subscription, so the model is shown here.
    if (_model) _model->gameObject().SetActive(true);
    gameObject().SetActive(true);
    _ready = false;
    _timer = Data->FireRate;
}

void WeaponBase::Deactivate() {
    if (_controller) transform().SetParent(&_controller->transform(), true);
    gameObject().SetActive(false);
}

// ---- Per frame ------------------------------------------------------------------------------

void WeaponBase::Update() {
    if (!_ready) {
        _timer -= Time::DeltaTime();
        ShowCooldown();
        if (_timer <= 0) {
            _ready = true;
            if (Ready.HasListeners()) Ready.Raise();
        }
    }
    if (InputController::IsPressed()) ContinuesFire();
}

void WeaponBase::ShowCooldown() {
    if (_cooldownShower) {
        // With FireRate 2 and 0.5 s left the fill is 0.75; a timer below 0 gives more than 1,
        // which the indicator clamps.
        _cooldownShower->SetFillAmount(1 - _timer / Data->FireRate);
        return;
    }
    // Found once the in-game panel is shown; the fill starts the frame after.
    PanelManager* panels = Nav::Panel();
    if (auto* panel = panels ? dynamic_cast<InGamePanel*>(panels->ActivePanelView()) : nullptr)
        _cooldownShower = panel->CooldownShower;
}

Vector2 WeaponBase::AimedScreenPoint() const {
    const Vector2 pointer = Input::MousePosition();
    // The offset is taken from x but added to y: with 40 pixels, a pointer at x 30 gives -10,
    // clamped to 0.
    return {std::clamp(pointer.x - _fingerOffset.x, 0.0f, static_cast<float>(Screen::Width())),
            std::clamp(pointer.y + _fingerOffset.y, 0.0f, static_cast<float>(Screen::Height()))};
}

void WeaponBase::ContinuesFire() {
    // The model follows the finger during the cooldown too, since the readiness check comes after
    // the turn.
    const Vector2 aimed = AimedScreenPoint();
    RaycastHit hit;
    if (_mainCamera && _model &&
        Physics::Raycast(_mainCamera->ScreenPointToRay({aimed.x, aimed.y, 0}), hit,
                         std::numeric_limits<float>::infinity(), _groundLayer))
        _model->LookAt(hit.point);
    // The level is won the moment the last character is out, a second before the weapons are
    // put away: a finger still held must not spend bought shots on an empty field.
    if (!_ready || (_fieldController && _fieldController->Cleared())) return;
    Fire();
    // Spent before Fired is raised, because the weapon bar's button reads the stored amount in
    // that event.
    DecreaseAmmo();
    if (Fired.HasListeners()) Fired.Raise(*this);
    _ready = false;
    _timer = Data->FireRate;
}

void WeaponBase::DecreaseAmmo() {
    std::optional<int32_t> amount;
    for (const PlayerData::WeaponEntry& entry : PlayerData::Instance().OpenWeapons()) {
        if (entry[0] != Data->Id) continue;
        if (amount)
            throw std::logic_error("OpenWeaponIds holds more than one entry for weapon " +
                                   std::to_string(Data->Id));
        amount = entry[1];
    }
    if (!amount || *amount == PlayerData::Unlimited) return;
    const int32_t left = *amount - 1;
    // Zero is stored, not removed: the button's UpdateAmount drops the entry when Fired follows.
    PlayerData::Instance().UpdateWeapon(Data->Id, left);
    if (left == 0 && _controller) _controller->ResetWeaponToDefault();
}

// ---- Shots ------------------------------------------------------------------------------------

std::optional<Vector3> WeaponBase::AimShot(Vector2 screenPoint, const Camera& camera) const {
    // Accuracy works as a radius in pixels, so a larger value scatters more: 20 shifts the aimed
    // point by at most 20 pixels.
    const Vector3 spread = RandomInUnitBall() * Data->Accuracy;
    const Vector3 aimed = Vector3{screenPoint.x, screenPoint.y, 0} + spread;
    RaycastHit hit;
    if (!Physics::Raycast(camera.ScreenPointToRay(aimed), hit, std::numeric_limits<float>::infinity(),
                          _groundLayer))
        return std::nullopt;
    return hit.point;
}

GameObject& WeaponBase::LaunchProjectile() const {
    const Vector3 from = _aimPoint ? _aimPoint->Position() : transform().Position();
    return Instantiate(*Data->Bullet, from, Quaternions::Identity);
}

void WeaponBase::HideModelUntilReady() {
    if (_model) _model->gameObject().SetActive(false);
    Ready.Unsubscribe(this, &WeaponBase::OnWeaponReady);
    Ready.Subscribe(this, &WeaponBase::OnWeaponReady);
}

void WeaponBase::OnWeaponReady() {
    Ready.Unsubscribe(this, &WeaponBase::OnWeaponReady);
    if (_model) _model->gameObject().SetActive(true);
}

void WeaponBase::Explode(const Vector3& centerPoint) {
    if (Data->Explosion) {
        // The effect hangs beside the controller, not under the weapon, so putting the weapon away
        // does not hide it.
        Transform* parent = _controller ? _controller->transform().Parent() : nullptr;
        Instantiate(*Data->Explosion, centerPoint, Quaternions::Euler(90, 0, 0), parent);
    }
    if (_fieldController) _fieldController->OnWeaponHit(*Data, centerPoint);
    if (Exploded.HasListeners()) Exploded.Raise(*this, centerPoint);
}

// ---- Camera shake -------------------------------------------------------------------------------

Routine WeaponBase::ProcessShake(float shakeIntensity, float shakeTiming) {
    // Only the noise is touched after the first step: the routine may outlive the weapon.
    ObjectPtr<CameraNoise> noise = _vCam ? _vCam->Noise() : nullptr;
    if (noise) noise->SetAmplitudeGain(shakeIntensity);
    for (;;) {
        co_yield WaitForSeconds{shakeTiming / 10};
        // The loop has no end of its own: once the noise is gone or still it idles until the
        // routine is stopped.
        if (!noise) continue;
        // With 3.0 over 0.5 s the gain drops by 0.3 every 0.05 s and is down after ten steps; the
        // floor of 0 catches rounding and later rounds.
        const float gain = noise->AmplitudeGain() - shakeIntensity / 10;
        noise->SetAmplitudeGain(gain <= 0 ? 0 : gain);
    }
}

void WeaponBase::Shake() {
    StopShake();
    // Remembered for OnDisable, which ends a shake running on the weapon and leaves one on the
    // engine going.
    _shakeOnWeapon = IsActiveAndEnabled();
    // A projectile landing after its weapon was put away shakes on the engine's own clock.
    _shakeRoutine = _shakeOnWeapon ? StartCoroutine(ProcessShake(ShakeIntensity, ShakeTiming))
                                   : Engine::Current().Routines().Start(
                                         ProcessShake(ShakeIntensity, ShakeTiming), nullptr);
}

void WeaponBase::StopShake() {
    if (_shakeRoutine) Engine::Current().Routines().Stop(_shakeRoutine);
    _shakeRoutine = {};
}

void WeaponBase::OnDisable() {
    Ready.Unsubscribe(this, &WeaponBase::OnWeaponReady);
    // The shake ends with the weapon's object; without this the camera would keep its gain.
    if (_shakeOnWeapon && _shakeRoutine.IsRunning()) {
        StopShake();
        if (CameraNoise* noise = _vCam ? _vCam->Noise() : nullptr) noise->SetAmplitudeGain(0);
    }
}

void WeaponBase::OnDestroy() { StopShake(); }
