/*
 * Lobs a spinning bottle and, when it lands, removes it and sets off the weapon's blast at the
 * aimed point.
 */
#include "game/weapons/kinds/molotov_behaviour.h"

#include "game/weapons/helpers/trail_rotator.h"
#include "platform/animation/tween.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"

void MolotovBehaviour::Fire() {
    const std::optional<Vector3> hit = _mainCamera ? AimShot(AimedScreenPoint(), *_mainCamera) : std::nullopt;
    if (!hit) return;
    HideModelUntilReady();
    GameObject& bottle = LaunchProjectile();
    // Only raises a flag; the turning happens in Update, after LookAt below has set the heading.
    if (auto* rotator = bottle.GetComponent<TrailRotator>()) rotator->SetCanRoll(true);
    Transform& t = bottle.transform();
    t.LookAt(*hit);
    t.DOJump(*hit, 6, 1, 0.7f)
        .SetEase(Ease::InSine)
        .OnComplete([self = ObjectPtr<MolotovBehaviour>(this), b = ObjectPtr<GameObject>(bottle), at = *hit] {
            // The bottle goes whether or not the weapon is still there.
            if (b) Destroy(*b);
            if (self) self->ExplodeAndShake(at);
        });
    t.DOScale(Vector3{3, 3, 3}, 0.7f);
}
