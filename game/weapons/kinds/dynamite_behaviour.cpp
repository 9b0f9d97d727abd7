/*
 * A shot runs in stages, a lob, a fuse on the ground and the blast, each started when the one
 * before completes.
 */
#include "game/weapons/kinds/dynamite_behaviour.h"

#include "game/weapons/helpers/go_scaler.h"
#include "platform/animation/tween.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "toolkit/coroutines/coroutine_controller.h"

void DynamiteBehaviour::Fire() {
    const std::optional<Vector3> hit = _mainCamera ? AimShot(AimedScreenPoint(), *_mainCamera) : std::nullopt;
    if (!hit) return;
    HideModelUntilReady();
    GameObject& stick = LaunchProjectile();
    ObjectPtr<GOScaler> pulse = stick.GetComponent<GOScaler>();
    // The pulse sets the scale outright and would override the growth below, so it sleeps in
    // flight; enabling it on landing also restarts its clock at zero.
    if (pulse) pulse->SetEnabled(false);
    Transform& t = stick.transform();
    t.LookAt(*hit);
    t.DOJump(*hit, 6, 1, 0.7f)
        .SetEase(Ease::InSine)
        .OnComplete(
            [self = ObjectPtr<DynamiteBehaviour>(this), s = ObjectPtr<GameObject>(stick), pulse, at = *hit] {
                if (pulse) pulse->SetEnabled(true);
                CoroutineController::DoAfterGivenTime(FuseSeconds, [self, s, at] {
                    // The stick is removed even when the weapon has gone; only the shake and the
                    // blast need the weapon.
                    if (s) Destroy(*s);
                    if (!self) return;
                    self->Shake();
                    self->Explode(at);
                });
            });
    // Ends at three, the scale the fuse pulse starts from, so the hand-over on landing shows no
    // jump.
    t.DOScale(Vector3{3, 3, 3}, 0.7f);
}
