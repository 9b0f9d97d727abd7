/*
 * Keeps the camera's lens and screen size and converts between pixels and world space. Both
 * conversions go through camera space, where z points forward, and use the same half-angle tangent
 * and aspect ratio, so a change to one needs the matching change in the other.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/instances.h"
#include "platform/core/transform.h"

// Sizes are raised to at least 1 so that Aspect and the pixel conversions do not divide by zero.
Camera::Camera(const Definition& d)
    : _fieldOfView(d.fieldOfView),
      _near(d.nearClipPlane),
      _far(d.farClipPlane),
      _pixelWidth(std::max(1, d.pixelWidth)),
      _pixelHeight(std::max(1, d.pixelHeight)),
      _isMain(d.isMain) {
    Instances<Camera>::Add(this);
}

Camera::~Camera() { Instances<Camera>::Remove(this); }

Camera* Camera::Main() {
    for (Camera* c : Instances<Camera>::All())
        if (c->_isMain && c->IsActiveAndEnabled() && !c->WillBeDestroyed()) return c;
    return nullptr;
}

void Camera::SetPixelSize(int width, int height) {
    _pixelWidth = std::max(1, width);
    _pixelHeight = std::max(1, height);
}

Ray Camera::ScreenPointToRay(const Vector3& screenPoint) const {
    const float tanHalf = std::tan(glm::radians(_fieldOfView) * 0.5f);
    const float nx = 2.0f * screenPoint.x / static_cast<float>(_pixelWidth) - 1.0f;
    const float ny = 2.0f * screenPoint.y / static_cast<float>(_pixelHeight) - 1.0f;
    // At the default 60 degrees and 1080 by 1920, the middle of the right edge gives about (0.325,
    // 0, 1).
    const Vector3 local{nx * tanHalf * Aspect(), ny * tanHalf, 1.0f};
    const Quaternion rotation = transform().Rotation();
    return Ray(transform().Position() + rotation * (local * _near), rotation * local);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 local = glm::inverse(transform().Rotation()) * (world - transform().Position());
    // A point level with the camera has no projection, and the divisions below would fail.
    if (local.z == 0) return {0, 0, 0};
    const float tanHalf = std::tan(glm::radians(_fieldOfView) * 0.5f);
    const float nx = local.x / (local.z * tanHalf * Aspect());
    const float ny = local.y / (local.z * tanHalf);
    return {(nx + 1.0f) * 0.5f * static_cast<float>(_pixelWidth),
            (ny + 1.0f) * 0.5f * static_cast<float>(_pixelHeight), local.z};
}
