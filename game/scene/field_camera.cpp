/*
 * Reframes from Update when a flag or the remembered screen size says the picture is stale. A
 * level start just raises the flag; the next Update looks up the field, clears the remembered size
 * and so falls into Frame. Frame turns the field, or the definition's shape when there is none,
 * into points and fits the camera to them.
 */
#include "game/scene/field_camera.h"

#include <vector>

#include "game/flow/level_behaviour.h"
#include "game/screens/hud_layout.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

void FieldCamera::OnEnable() {
    LevelBehaviour::Started.Subscribe(this, &FieldCamera::OnLevelStarted);
    _lookUp = true;
}

void FieldCamera::OnDisable() { LevelBehaviour::Started.Unsubscribe(this, &FieldCamera::OnLevelStarted); }

void FieldCamera::Update() {
    if (_lookUp) {
        _field = FindObjectOfType<FieldController>();
        _lookUp = false;
        // Differs from the size of any visible screen, so Frame runs below even when the size
        // hasn't changed.
        _framedFor = {0, 0};
    }
    if (Canvas::ScreenSize() != _framedFor) Frame();
}

void FieldCamera::Frame() {
    _framedFor = Canvas::ScreenSize();
    const Vector2 screen = glm::max(_framedFor, Vector2{1, 1});
    std::vector<Vector3> points;
    if (const FieldController* field = _field.Get()) {
        std::vector<Vector3> corners;
        for (const ObjectPtr<Transform>& corner : field->NGonCorners())
            if (corner) corners.push_back(corner->Position());
        points = FieldFramePoints(field->Shape(), field->Radius(), corners);
    } else {
        points = FieldFramePoints(_d.shape, _d.radius, {});
    }
    const UiRect view = LayOutHud(screen).field;
    const CameraPose pose = FramePoints(
        points,
        {.screen = screen, .viewport = view, .fieldOfView = _d.fieldOfView, .pitch = FramingPitch(view)});
    transform().SetPositionAndRotation(pose.position, pose.rotation);
}
