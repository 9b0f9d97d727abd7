// The first-person model of each weapon kind: held low on the right of the view, facing +Z,
// its parts under a body of their own (so the drawn weapon can lean less than the model
// turns), with the point its projectiles leave from.
#pragma once

#include <vector>

#include "platform/core/math.h"

class Transform;

enum class WeaponKind { Bazooka, Katana, Dynamite, Grenade, Molotov, BaseballBat };

struct WeaponModel {
    Transform* model = nullptr;     // turned towards the aim point
    Transform* body = nullptr;      // the drawn parts, a child of the model
    Transform* aimPoint = nullptr;  // a child of the model, out along its aim
    std::vector<Vector3> outline;   // the corners of the body's parts' boxes, in its space
};

// Builds the model under `weapon`, whose pose is the camera's.
WeaponModel BuildWeaponModel(WeaponKind kind, Transform& weapon);

const char* WeaponKindName(WeaponKind kind);
