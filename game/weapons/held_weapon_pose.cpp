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

// The body's direction at rest from `at` (camera space): at the middle of the view.
Vector3 Rest(const Vector3& at) { return glm::normalize(Vector3{0, 0, 30} - at); }

// Leaned from `rest` by `angle` (radians) towards `around` (radians about it).
Vector3 Leaned(const Vector3& rest, float angle, float around) {
    const Vector3 u = glm::normalize(glm::cross(rest, Vector3{0, 1, 0})), v = glm::cross(u, rest);
    return std::cos(angle) * rest + std::sin(angle) * (std::cos(around) * u + std::sin(around) * v);
}

}  // namespace

// The model in the weapon corner, as large as lets the body show inside it however it leans
// (at rest and leaned the most every way), centred there.
void HeldWeaponPose::Fit(Vector2 screen, float fieldOfView) {
    _placedFor = screen;
    _fieldOfView = fieldOfView;
    const UiRect corner = LayOutHud(screen).weapon;
    const float tanV = std::tan(glm::radians(fieldOfView) * 0.5f), tanH = tanV * screen.x / screen.y;
    const auto tangent = [&](Vector2 pixels) {
        const Vector2 ndc = pixels / screen * 2.0f - Vector2{1, 1};
        return Vector2{ndc.x * tanH, ndc.y * tanV};
    };
    // A little inside the corner: the leans between those tried show a little wider.
    const Vector2 lo = tangent(corner.min), hi = tangent(corner.max), mid = (lo + hi) * 0.5f;
    const Vector2 inner = (hi - lo) * 0.47f;
    const auto shown = [&](const Vector3& at, float scale, Vector2& least, Vector2& most) {
        least = Vector2{1e9f}, most = Vector2{-1e9f};
        const Vector3 rest = Rest(at);
        for (int k = 0; k <= 8; ++k) {
            const Quaternion turn =
                Facing(k == 0 ? rest : Leaned(rest, glm::radians(kLean), glm::quarter_pi<float>() * k));
            for (const Vector3& point : _outline) {
                const Vector3 p = at + turn * (point * scale);
                if (p.z < 0.05f) {
                    least = Vector2{-1e9f}, most = Vector2{1e9f};
                    return;
                }
                least = glm::min(least, Vector2{p.x, p.y} / p.z),
                most = glm::max(most, Vector2{p.x, p.y} / p.z);
            }
        }
    };
    _at = {mid.x * kDepth, mid.y * kDepth, kDepth};
    _scale = 1;
    if (_outline.empty()) return;
    for (int pass = 0; pass < 3; ++pass) {
        Vector2 least, most;
        const auto fits = [&](float scale) {
            shown(_at, scale, least, most);
            return glm::all(glm::lessThanEqual(most - least, 2.0f * inner));
        };
        float small = 0, large = 4;
        for (int i = 0; i < 30; ++i)
            ((fits((small + large) * 0.5f) ? small : large) = (small + large) * 0.5f);
        _scale = small;
        shown(_at, _scale, least, most);
        const Vector2 off = mid - (least + most) * 0.5f;  // centred in the corner
        _at += Vector3{off.x, off.y, 0} * kDepth;
    }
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
    const Vector3 rest = Rest(at);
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
