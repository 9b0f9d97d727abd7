/*
 * Aims, launches a missile and hangs the blast on the end of its flight.
 */
#include "game/weapons/kinds/bazooka_behaviour.h"

#include "platform/animation/tween.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"

void BazookaBehaviour::Fire() {
    const std::optional<Vector3> hit = _mainCamera ? AimShot(AimedScreenPoint(), *_mainCamera) : std::nullopt;
    if (!hit) return;
    Transform& missile = LaunchProjectile().transform();
    missile.LookAt(*hit);
    missile.DOMove(*hit, 0.3f)
        .SetEase(Ease::Linear)
        .OnComplete([self = ObjectPtr<BazookaBehaviour>(this), at = *hit] {
            // The point was fixed when the shot was fired; the weapon may have gone while the
            // missile flew.
            if (self) self->ExplodeAndShake(at);
        });
    // As long as the move, so the growth does not keep the missile's tween-bound life going past
    // arrival.
    missile.DOScale(Vector3{3, 3, 3}, 0.3f);
}
