/*
 * Converts rotations between quaternions and Euler degrees, axis and angle, a forward/up pair or a
 * basis matrix. Euler and ToEuler share one rotation order and must change together. Matrices are
 * indexed column first, which decides the signs and subscripts below.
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
    // A tiny negative angle such as -0.000001 rounds to exactly 360 after the addition, so it
    // becomes 0.
    return w >= 360.0f ? 0.0f : w;
}

Vector3 ToEuler(const Quaternion& q) {
    // R = Ry * Rx * Rz; read x from the matrix's (1,2) term, then y and z around it.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sx = -m[2][1];
    float x, y, z;
    // Near 90 degrees of x, cos x nears zero and both atan2 calls would work on noise. The limit
    // is about 89.7 degrees.
    if (std::abs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: fold z into y
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        // With z taken as 0, the first column is (cos y, 0, -sin y).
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
    // When up is parallel to forward their cross product vanishes, so another axis replaces it,
    // chosen not to be parallel too.
    if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.x) < 0.9f ? Vectors::Right : Vectors::Forward, f);
    r = glm::normalize(r);
    const Vector3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

// Element (row r, column c) is basis[c][r]; the arithmetic and its order are Bullet's.
Quaternion FromBasis(const Matrix3x3& basis) {
    auto at = [&](int row, int column) { return basis[column][row]; };
    float q[4];  // x, y, z, w
    const float trace = at(0, 0) + at(1, 1) + at(2, 2);
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q[3] = s * 0.5f;
        // s was 2w and becomes 1/(4w); the identity has trace 3, giving s = 2, w = 1, then 0.25.
        s = 0.5f / s;
        q[0] = (at(2, 1) - at(1, 2)) * s;
        q[1] = (at(0, 2) - at(2, 0)) * s;
        q[2] = (at(1, 0) - at(0, 1)) * s;
    } else {
        // Picks the largest diagonal term to keep the root away from zero. A half turn about Y has
        // diagonal (-1, 1, -1), so i = 1, s = 2 and y = 1.
        const int i = at(0, 0) < at(1, 1) ? (at(1, 1) < at(2, 2) ? 2 : 1) : (at(0, 0) < at(2, 2) ? 2 : 0);
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        float s = std::sqrt(at(i, i) - at(j, j) - at(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q[3] = (at(k, j) - at(j, k)) * s;
        q[j] = (at(j, i) + at(i, j)) * s;
        q[k] = (at(k, i) + at(i, k)) * s;
    }
    // The constructor takes w first, unlike the array.
    return {q[3], q[0], q[1], q[2]};
}

}  // namespace Quaternions
