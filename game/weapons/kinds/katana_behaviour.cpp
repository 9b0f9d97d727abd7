/*
 * Sends a blade to the hit point and blasts on arrival, while a separate timer removes the blade.
 * At normal time scale it therefore stays for about 3.7 seconds after the blast.
 */
#include "game/weapons/kinds/katana_behaviour.h"

#include "platform/animation/tween.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "toolkit/coroutines/coroutine_controller.h"

void KatanaBehaviour::Fire() {
    const std::optional<Vector3> hit = _mainCamera ? AimShot(AimedScreenPoint(), *_mainCamera) : std::nullopt;
    if (!hit) return;
    HideModelUntilReady();
    GameObject& blade = LaunchProjectile();
    Transform& t = blade.transform();
    t.DOMove(*hit, 0.3f)
        .SetEase(Ease::Linear)
        .OnComplete([self = ObjectPtr<KatanaBehaviour>(this), at = *hit] {
            if (self) self->ExplodeAndShake(at + Vectors::Up * 0.1f);
        });
    t.DOScale(Vector3{3, 3, 3}, 0.3f);
    t.DOLookAt(*hit, 0.1f);
    // Holds only the blade, so the clean-up does not depend on the weapon still being there.
    CoroutineController::DoAfterGivenTime(BladeLifetime, [b = ObjectPtr<GameObject>(blade)] {
        if (b) Destroy(*b);
    });
}
