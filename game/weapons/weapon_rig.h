// The weapons as a scene holds them: the controller with the six kinds, each with its
// definition, first-person model and aim point, placed at the camera. Shared by the game's
// scenes and the tests.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/physics/physics.h"

class Camera;
class Transform;
class VirtualCamera;
class WeaponBase;
class WeaponController;

struct WeaponRigDefinition {
    Transform* parent = nullptr;  // the controller's parent: explosions are made under it
    Camera* camera = nullptr;     // the weapons start at its pose
    VirtualCamera* vCam = nullptr;
    LayerMask groundLayer = LayerMask::Everything();
};

struct WeaponRig {
    ObjectPtr<WeaponController> controller;
    std::vector<ObjectPtr<WeaponBase>> weapons;  // the default first, then by unlock level
};

// Reads the definitions ("WeaponData/<Kind>") and registers the templates first; a bad
// definition throws ResourceError before anything is built.
WeaponRig BuildWeaponRig(const WeaponRigDefinition& definition);
