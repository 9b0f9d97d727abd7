// A small weapon scene for the tests: a camera over a ground plane with the camera rig's noise,
// the touch surface, the player data, and a finger that presses, moves and lifts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/input/input_surface.h"
#include "game/scene/crowd_level.h"
#include "platform/animation/camera_rig.h"
#include "platform/device/screen.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "weapon_test_support.h"

// Records where and when each copy of it is made (an explosion standing in for the real one).
struct Made {
    Vector3 position;
    double at;  // scaled seconds
};
class MadeRecorder final : public Behaviour {
public:
    static inline std::vector<Made> made;

protected:
    void Awake() override { made.push_back({transform().Position(), Time::TimeSinceStart()}); }
};

// The scene over either kind of weapon definitions: made in code, or the shipped ones.
template <typename Base>
class WeaponSceneOn : public Base {
protected:
    Camera* camera = nullptr;
    CameraNoise* noise = nullptr;
    VirtualCamera* vCam = nullptr;
    InputController* input = nullptr;
    Template recorder{"Recorded", [](GameObject& root) { root.AddComponent<MadeRecorder>(); }};

    WeaponSceneOn() {
        MadeRecorder::made.clear();
        const Vector2 screen{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
        Canvas::SetScreenSize(screen);
        GameObject& cam = GameObject::Create("Main Camera");
        cam.transform().SetPosition({0, 9, -12});
        cam.transform().LookAt(Vector3{0, 0, 4});
        camera = &cam.AddComponent<Camera>();
        camera->SetPixelSize(Screen::Width(), Screen::Height());
        GameObject& rig = GameObject::Create("Virtual Camera");
        rig.transform().SetPositionAndRotation(cam.transform().Position(), cam.transform().Rotation());
        vCam = &rig.AddComponent<VirtualCamera>();
        noise = &rig.AddComponent<CameraNoise>();
        BuildGround();
        input = &CreateInputSurface();
    }
    ~WeaponSceneOn() override { MadeRecorder::made.clear(); }

    // Screen point of a ground point.
    Vector2 ScreenOf(Vector3 world) const {
        const Vector3 p = camera->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    // The ground under a screen point, or nothing for the sky.
    std::optional<Vector3> GroundUnder(Vector2 screen) const {
        RaycastHit hit;
        if (!Physics::Raycast(camera->ScreenPointToRay({screen.x, screen.y, 0}), hit,
                              std::numeric_limits<float>::infinity(), LayerMask::Of({kGroundLayer})))
            return std::nullopt;
        return hit.point;
    }
    void Press(Vector2 at) { EventSystem::Current().QueuePointerDown(at); }
    void MoveTo(Vector2 at) { EventSystem::Current().QueuePointerMove(at); }
    void Lift(Vector2 at) { EventSystem::Current().QueuePointerUp(at); }
    // Where a finger at `pointer` aims once the weapon's finger offset is taken off.
    static Vector2 Aimed(Vector2 pointer) {
        const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
        return {std::clamp(pointer.x - 0.04f * w, 0.0f, w), std::clamp(pointer.y + 0.04f * h, 0.0f, h)};
    }
};

using WeaponSceneFixture = WeaponSceneOn<WeaponDataFixture>;
