/*
 * Fire lobs the grenade to the hit point, and BounceFrom then chains the bounces, each started by
 * the completion of the one before. After the last it waits for the rest time and calls the
 * function Fire passed in, which removes the grenade and sets off the blast. The state of a shot
 * travels by value in a Throw.
 */
#include "game/weapons/kinds/grenade_behaviour.h"

#include "game/weapons/helpers/trail_rotator.h"
#include "platform/animation/tween.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "toolkit/coroutines/coroutine_controller.h"

namespace {

struct Bounce {
    float along;  // throw directions past the hit point
    float height;
    float seconds;
};
constexpr Bounce kBounces[] = {
    {3.0f, 0.9f, 0.3f}, {4.2f, 0.5f, 0.2f}, {4.9f, 0.2f, 0.1f}, {5.2f, 0.1f, 0.05f}};
constexpr float kLift = 0.09f;  // the grenade's radius above the ground while it bounces

// Everything one grenade needs to finish on its own; two in flight never share it.
struct Throw {
    ObjectPtr<GrenadeBehaviour> weapon;
    ObjectPtr<GameObject> grenade;
    Vector3 hit;
    Vector3 direction;
    AnimationCurve ease;
};

void BounceFrom(Throw shot, size_t bounce, void (*explode)(const Throw&)) {
    // A grenade lost while bouncing ends the chain without a blast; once the rest has begun, the
    // blast needs only the weapon.
    if (!shot.grenade) return;
    if (bounce == std::size(kBounces)) {
        CoroutineController::DoAfterGivenTime(GrenadeBehaviour::RestSeconds,
                                              [shot, explode] { explode(shot); });
        return;
    }
    const Bounce& b = kBounces[bounce];
    shot.grenade->transform()
        .DOJump(shot.hit + shot.direction * b.along + Vectors::Up * kLift, b.height, 1, b.seconds)
        .SetEase(shot.ease)
        .OnComplete([shot, bounce, explode] { BounceFrom(shot, bounce + 1, explode); });
}

}  // namespace

void GrenadeBehaviour::Fire() {
    const std::optional<Vector3> hit = _mainCamera ? AimShot(AimedScreenPoint(), *_mainCamera) : std::nullopt;
    if (!hit) return;
    HideModelUntilReady();
    GameObject& grenade = LaunchProjectile();
    if (auto* rotator = grenade.GetComponent<TrailRotator>()) rotator->SetCanRoll(true);

    // Flattened but not renormalised: a steep throw rolls less far.
    Vector3 direction = glm::normalize(*hit - (_model ? _model->Position() : transform().Position()));
    // A throw falling at 60 degrees keeps a flat length of 0.5, so the 5.2 directions of roll
    // cover 2.6 units.
    direction.y = 0;
    Throw shot{this, &grenade, *hit, direction, _ease};
    Transform& t = grenade.transform();
    t.DOJump(*hit + Vectors::Up * kLift, 6, 1, 0.7f).SetEase(Ease::InSine).OnComplete([shot] {
        BounceFrom(shot, 0, [](const Throw& s) {
            if (s.grenade) Destroy(*s.grenade);
            if (s.weapon) s.weapon->ExplodeAndShake(s.hit + s.direction * RollDistance);
        });
    });
    t.DOScale(Vector3{3, 3, 3}, 0.7f);
}
