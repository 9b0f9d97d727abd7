/*
 * Converts between Euler angles in degrees and quaternions, and builds rotations from an axis or a
 * direction. ToEuler undoes the product that Euler forms, so the two must keep the same axis order
 * and signs.
 */
#include "platform/core/math.h"

#include <cmath>

namespace Quaternions {

Quaternion Euler(const Vector3& d) {
    const Vector3 r = glm::radians(d);
    return glm::angleAxis(r.y, Vectors::Up) * glm::angleAxis(r.x, Vectors::Right) *
           glm::angleAxis(r.z, Vectors::Forward);
}

static float Wrap360(float degrees) {
    float w = std::fmod(degrees, 360.0f);
    if (w < 0) w += 360.0f;
    // A tiny negative input such as -1e-6 rounds to exactly 360 when 360 is added, so it becomes 0
    // to stay below 360.
    return w >= 360.0f ? 0.0f : w;
}

Vector3 ToEuler(const Quaternion& q) {
    // R = Ry * Rx * Rz; read x from the matrix's (1,2) term, then y and z around it.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sx = -m[2][1];
    float x, y, z;
    if (std::abs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: fold z into y
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        // With z taken as 0, the first column is (cos y, 0, -sin y), which gives y alone.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return Identity;
    const Vector3 f = forward / len;
    Vector3 r = glm::cross(up, f);
    // When forward is parallel to up the cross product vanishes, so another axis stands in:
    // forward (0,1,0) takes Right and gives r = (0,0,1).
    if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.x) < 0.9f ? Vectors::Right : Vectors::Forward, f);
    r = glm::normalize(r);
    const Vector3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

}  // namespace Quaternions
