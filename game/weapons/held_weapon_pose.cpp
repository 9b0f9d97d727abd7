#include "game/weapons/held_weapon_pose.h"

#include <algorithm>
#include <cmath>

#include "game/screens/hud_layout.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace {

// The turn that points +z along `forward` with +y as near up as it goes.
Quaternion Facing(const Vector3& forward) {
    const Vector3 f = glm::normalize(forward);
    Vector3 right = glm::cross(Vector3{0, 1, 0}, f);
    if (glm::length(right) < 1e-5f) right = {1, 0, 0};
    right = glm::normalize(right);
    const Vector3 up = glm::cross(f, right);
    return glm::quat_cast(glm::mat3(right, up, f));
}

// The screen span (tangents of the angles) a ball of `radius` at `centre` shows across one
// axis: from the camera, its edges are the centre's angle less and more the ball's half angle.
Vector2 Span(float across, float depth, float radius) {
    const float angle = std::atan2(across, depth);
    const float half = std::asin(std::min(1.0f, radius / std::sqrt(across * across + depth * depth)));
    return {std::tan(angle - half), std::tan(angle + half)};
}

}  // namespace

// The model at the middle of the weapon corner, as large as lets the ball its body turns in
// show inside the corner: however it turns, it stays there.
void HeldWeaponPose::Fit(Vector2 screen, float fieldOfView) {
    _placedFor = screen;
    _fieldOfView = fieldOfView;
    const UiRect corner = LayOutHud(screen).weapon;
    const float tanV = std::tan(glm::radians(fieldOfView) * 0.5f), tanH = tanV * screen.x / screen.y;
    const auto tangent = [&](Vector2 pixels) {
        const Vector2 ndc = pixels / screen * 2.0f - Vector2{1, 1};
        return Vector2{ndc.x * tanH, ndc.y * tanV};
    };
    const Vector2 lo = tangent(corner.min), hi = tangent(corner.max), mid = tangent(corner.Center());
    _at = {mid.x * kDepth, mid.y * kDepth, kDepth};
    const auto fits = [&](float radius) {
        const Vector2 x = Span(_at.x, kDepth, radius), y = Span(_at.y, kDepth, radius);
        return x.x >= lo.x && x.y <= hi.x && y.x >= lo.y && y.y <= hi.y;
    };
    float small = 0, large = kDepth * 0.5f;
    for (int i = 0; i < 30; ++i) ((fits((small + large) * 0.5f) ? small : large) = (small + large) * 0.5f);
    _scale = small / std::max(0.01f, _reach);
}

void HeldWeaponPose::Place() {
    Camera* camera = Camera::Main();
    Transform* model = _model.Get();
    if (!camera || !model || transform().Parent() != &camera->transform()) return;
    // Held, the weapon is the camera's: its own pose is the camera's even when the camera moved
    // after the weapon was made.
    if (transform().LocalPosition() != Vectors::Zero) transform().SetLocalPosition(Vectors::Zero);
    if (transform().LocalRotation() != Quaternions::Identity)
        transform().SetLocalRotation(Quaternions::Identity);

    const Vector2 screen = glm::max(Canvas::ScreenSize(), Vector2{1, 1});
    if (screen != _placedFor || camera->FieldOfView() != _fieldOfView) Fit(screen, camera->FieldOfView());
    const Vector3 at = _at;
    const float scale = _scale;
    if (model->LocalPosition() != at) model->SetLocalPosition(at);
    if (model->LocalScale().x != scale) model->SetLocalScale(Vectors::One * scale);
    if (Transform* aim = _aimPoint.Get()) aim->SetLocalPosition({0, 0, kLaunchDistance / scale});

    // At rest the body points at the middle of the view; it leans towards the aim by kLean at most.
    Transform* body = _body.Get();
    if (!body) return;
    const Quaternion toCamera = glm::inverse(camera->transform().Rotation());
    const Vector3 rest = glm::normalize(Vector3{0, 0, 30} - at);
    const Vector3 aimed = toCamera * model->Forward();
    const float angle = std::acos(std::clamp(glm::dot(rest, aimed), -1.0f, 1.0f));
    const float lean = std::min(angle, glm::radians(kLean));
    const Vector3 facing =
        angle > 1e-4f
            ? glm::normalize(glm::slerp(Facing(rest), Facing(aimed), lean / angle) * Vector3{0, 0, 1})
            : rest;
    const Quaternion world = camera->transform().Rotation() * Facing(facing);
    body->SetLocalRotation(glm::inverse(model->Rotation()) * world);
}
