// The held weapon: aims under the finger, fires at its fire rate while the finger is down,
// spends ammunition, explodes at a point through the field and shakes the camera. Each of the
// six kinds says in Fire() what one shot does.
#pragma once

#include <memory>
#include <optional>

#include "game/weapons/weapon_data.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"

class Camera;
class FieldController;
class GameObject;
class Transform;
class VirtualCamera;
class WeaponController;
class WeaponCooldownShower;

struct WeaponBaseDefinition {
    std::shared_ptr<const WeaponData> data{};
    VirtualCamera* vCam = nullptr;  // its noise shakes the camera
    Transform* model = nullptr;     // the visible model, turned towards the aim point
    Transform* aimPoint = nullptr;  // where projectiles are made
    LayerMask groundLayer = LayerMask::Everything();
    Vector3 fingerOffset{0.04f, 0.04f, 0};  // a fraction of the screen until Initialize
};

class WeaponBase : public Behaviour {
public:
    using Definition = WeaponBaseDefinition;

    static constexpr float ShakeIntensity = 3.0f;
    static constexpr float ShakeTiming = 0.5f;  // scaled seconds from full gain to still

    // After every shot, with the weapon that fired.
    static inline Event<WeaponBase&> Fired;
    // At every explosion, with its weapon and where it burst (a weapon may burst several times
    // a shot).
    static inline Event<WeaponBase&, const Vector3&> Exploded;

    explicit WeaponBase(const Definition& d);

    std::shared_ptr<const WeaponData> Data;

    // Once, by the controller before its first frame.
    void Initialize(WeaponController& controller, FieldController* fieldController);
    // Held: under the main camera, shown, a full cooldown ahead.
    void Activate();
    // Put away: back under the controller, hidden.
    void Deactivate();

    // The explosion effect at the point, and the hit handed to the field.
    void Explode(const Vector3& centerPoint);

    bool IsReadyToFire() const { return _ready; }
    const Vector3& FingerOffset() const { return _fingerOffset; }
    Transform* Model() const { return _model.Get(); }

protected:
    // Raised each time the cooldown ends.
    Event<> Ready;

    ObjectPtr<VirtualCamera> _vCam;
    ObjectPtr<Transform> _model;
    ObjectPtr<Transform> _aimPoint;
    LayerMask _groundLayer;
    ObjectPtr<Camera> _mainCamera;
    Vector3 _fingerOffset;
    Coroutine _shakeRoutine;

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    virtual void Fire() = 0;

    // The camera shake: full gain, then ten equal steps down to still over `shakeTiming`
    // scaled seconds; it then holds still until stopped.
    Routine ProcessShake(float shakeIntensity, float shakeTiming);
    // Stops the running shake and starts a full one. A projectile that lands after its weapon
    // was put away still shakes: the shake then runs on the engine, not on the weapon.
    void Shake();
    void ExplodeAndShake(const Vector3& centerPoint) {
        Explode(centerPoint);
        Shake();
    }

    // The screen point under the finger, moved by the finger offset and kept on the screen.
    Vector2 AimedScreenPoint() const;
    // The ground under the screen point after the weapon's spread; nothing when the ray
    // misses the ground.
    std::optional<Vector3> AimShot(Vector2 screenPoint, const Camera& camera) const;
    // A projectile from the weapon's template at the aim point, unrotated, at the scene root.
    GameObject& LaunchProjectile() const;
    // Hides the model until the next Ready (kinds that throw what they hold).
    void HideModelUntilReady();

private:
    ObjectPtr<WeaponController> _controller;
    ObjectPtr<FieldController> _fieldController;
    ObjectPtr<WeaponCooldownShower> _cooldownShower;
    bool _ready = false;
    float _timer = 0;  // remaining cooldown, scaled seconds
    bool _shakeOnWeapon = false;

    void ContinuesFire();
    void DecreaseAmmo();
    void ShowCooldown();
    void OnWeaponReady();
    void StopShake();
};
