// The first-person model of each weapon kind: held low on the right of the view, facing +Z,
// with the point its projectiles leave from.
#pragma once

class Transform;

enum class WeaponKind { Bazooka, Katana, Dynamite, Grenade, Molotov, BaseballBat };

struct WeaponModel {
    Transform* model = nullptr;     // turned towards the aim point
    Transform* aimPoint = nullptr;  // a child of the model
};

// Builds the model under `weapon`, whose pose is the camera's.
WeaponModel BuildWeaponModel(WeaponKind kind, Transform& weapon);

const char* WeaponKindName(WeaponKind kind);
