/*
 * Fire aims, throws the bat and starts its flight and growth; from then on the bat's own handler
 * makes the hits and ends it.
 */
#include "game/weapons/kinds/baseball_bat_behaviour.h"

#include "game/weapons/helpers/baseball_bat_handler.h"
#include "platform/animation/tween.h"
#include "platform/core/engine.h"
#include "platform/device/input.h"
#include "platform/render/camera.h"

void BaseballBatBehaviour::Fire() {
    // The bat aims at the finger itself, through the camera that is main at this moment.
    Camera* camera = Camera::Main();
    const Vector2 pointer = Input::MousePosition();
    const std::optional<Vector3> hit = camera ? AimShot(pointer, *camera) : std::nullopt;
    // Leaves before the model is hidden or anything is launched, so a shot without a target
    // changes nothing here.
    if (!hit) return;
    HideModelUntilReady();
    GameObject& bat = LaunchProjectile();
    Transform& t = bat.transform();
    if (auto* handler = bat.GetComponent<BaseballBatHandler>()) {
        handler->Base = this;
        t.LookAt(t.Position() + Vectors::Up);
        handler->CanRotate = true;
    }
    // Ends one unit above the ground point after a second, so with the default five-second life
    // the bat sweeps there for about four.
    t.DOJump(*hit + Vectors::Up, 6, 1, 1.0f).SetEase(Ease::InSine);
    t.DOScale(5.0f, 1.0f);
}
