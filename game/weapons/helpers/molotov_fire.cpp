/*
 * Start launches the spreading routine and books the object's end; each successful draw of the
 * routine places one small fire nearby.
 */
#include "game/weapons/helpers/molotov_fire.h"

#include <cmath>
#include <random>

#include "platform/core/engine.h"
#include "toolkit/utils/random.h"

namespace {

float Uniform(float from, float to) {
    return std::uniform_real_distribution<float>(from, to)(Random::Generator());
}

// A direction in the ground plane from a point of the unit disc.
Vector2 RandomDirection() {
    // Redraws points outside the disc, which would favour the square's diagonals, and points too
    // near the centre to divide by their length.
    for (;;) {
        const Vector2 p{Uniform(-1, 1), Uniform(-1, 1)};
        const float length = glm::length(p);
        if (length <= 1 && length > 1e-4f) return p / length;
    }
}

// Uniform over all rotations (Shoemake's method).
Quaternion RandomRotation() {
    const float u1 = Uniform(0, 1), u2 = Uniform(0, 1), u3 = Uniform(0, 1);
    const float a = std::sqrt(1 - u1), b = std::sqrt(u1);
    const float twoPi = glm::two_pi<float>();
    return glm::normalize(Quaternion{b * std::cos(twoPi * u3), a * std::sin(twoPi * u2),
                                     a * std::cos(twoPi * u2), b * std::sin(twoPi * u3)});
}

}  // namespace

void MolotovFire::Start() {
    StartCoroutine(SpreadFire());
    Destroy(gameObject(), Lifetime);
}

Routine MolotovFire::SpreadFire() {
    for (;;) {
        // Waiting comes first, so nothing spreads at once; about 20 draws fit in the ten seconds,
        // which at one in four makes about five small fires.
        co_yield WaitForSeconds{SpreadInterval};
        if (Uniform(0, 1) >= 1 - SpreadChance) CreateFire();
    }
}

void MolotovFire::CreateFire() {
    if (!_smallFire) return;
    const Vector2 direction = RandomDirection();
    const float distance = Uniform(1, 2);
    const Vector3 at = transform().Position() + Vector3{direction.x * distance, 0, direction.y * distance};
    // Goes under this fire's parent, not under the fire itself, so it is no child of the object
    // Start has set to be destroyed.
    Instantiate(*_smallFire, at, RandomRotation(), transform().Parent());
}
