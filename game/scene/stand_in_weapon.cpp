/*
 * Turns a held press into repeated blasts. The frame update runs a cooldown down, shifts the
 * pointer to an aim point and sends a ray from the main camera through it. A ground hit shows the
 * effect first, then passes the weapon data and hit point to the field controller, which is
 * searched for whenever the stored handle is empty. The effect's objects remove themselves, and
 * nothing here keeps track of them.
 */
#include "game/scene/stand_in_weapon.h"

#include <algorithm>
#include <memory>

#include "game/field/field_controller.h"
#include "game/input/input_controller.h"
#include "game/scene/crowd_level.h"
#include "platform/animation/tween.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/device/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/mesh.h"
#include "platform/ui/ui.h"

namespace {

// A flash and a spray of sparks where the blast went off; both go by themselves.
void ShowBlast(const Vector3& at) {
    GameObject& sparks = GameObject::Create("Blast");
    sparks.transform().SetPosition(at);
    sparks.AddComponent<ParticleSystem>(ParticleSystemDefinition{.duration = 0.2f,
                                                                 .loop = false,
                                                                 .startLifetime = 0.8f,
                                                                 .startSpeed = 8.0f,
                                                                 .startSize = 0.45f,
                                                                 .startColor = {1.0f, 0.75f, 0.2f, 1},
                                                                 .endColor = {1.0f, 0.45f, 0.1f, 0},
                                                                 .endSizeFactor = 0.3f,
                                                                 .gravityModifier = 0.6f,
                                                                 .rateOverTime = 0,
                                                                 .bursts = {{0, 60}},
                                                                 .spreadAngle = 75});
    // The burst comes at time 0 and its particles live 0.8 s, so 1.5 s lets them fade out before
    // the object goes.
    Destroy(sparks, 1.5f);
    auto glow = std::make_shared<Material>();
    glow->color = {1.0f, 0.85f, 0.35f, 0.55f};
    glow->renderQueue = 3000;
    GameObject& flash = GameObject::Create("Flash");
    flash.transform().SetPosition(at);
    flash.transform().SetLocalScale(Vectors::One * 0.3f);
    flash.AddComponent<MeshFilter>({.mesh = Meshes::Sphere(0.5f, 20)});
    flash.AddComponent<Renderer>({.materials = {glow}});
    // The callback captures a handle, not the reference, so it can tell whether the flash still
    // exists when the tween ends.
    ObjectPtr<GameObject> handle(flash);
    flash.transform().DOScale(5.0f, 0.25f).OnComplete([handle] {
        if (handle) Destroy(*handle);
    });
}

}  // namespace

WeaponData StandInWeapon::Data() {
    WeaponData weapon;
    weapon.Id = 1;
    weapon.ExplosionForce = 1500;
    weapon.ExplosionRadius = 4.0f;
    weapon.ExplosionUpward = 1.0f;
    weapon.FireRate = 0.5f;
    weapon.Amount = -1;
    return weapon;
}

// On a 1000 x 2000 screen a finger at (500, 800) aims at (460, 880). Near the left or top edge the
// clamp keeps the aim on the screen: a finger at x = 20 gives 0, not -20.
Vector2 StandInWeapon::AimPoint(Vector2 finger) {
    const Vector2 screen = Canvas::ScreenSize();
    const float w = screen.x, h = screen.y;
    return {std::clamp(finger.x - FingerOffset.x * w, 0.0f, w),
            std::clamp(finger.y + FingerOffset.y * h, 0.0f, h)};
}

void StandInWeapon::Update() {
    // Runs down even with no finger on the screen, so a press after a pause of at least FireRate
    // fires in its first frame.
    if (_timer > 0) _timer -= Time::DeltaTime();
    if (!InputController::IsPressed() || _timer > 0) return;
    _timer = _data.FireRate;
    Fire(AimPoint(Input::MousePosition()));
}

void StandInWeapon::Fire(Vector2 aim) {
    // Counted before the camera and ground checks, so shots that hit nothing are included.
    ++_shots;
    Camera* camera = Camera::Main();
    if (!camera) return;
    RaycastHit hit;
    if (!Physics::Raycast(camera->ScreenPointToRay({aim.x, aim.y, 0}), hit, 1000.0f,
                          LayerMask::Of({kGroundLayer})))
        return;
    if (!_field) _field = FindObjectOfType<FieldController>();
    ShowBlast(hit.point);
    if (FieldController* field = _field.Get()) field->OnWeaponHit(_data, hit.point);
}
