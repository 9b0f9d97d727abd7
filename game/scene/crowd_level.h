// A level of the crowd kind built in code: a field of one shape (its painted floor, corners and
// controller), a crowd of characters standing inside it and a few loose crates. Shared by the
// crowd playground, the tests and the benchmarks; the ground under it is the scene's.
#pragma once

#include <cstdint>
#include <vector>

#include "game/field/field_shape.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class CharController;
class FieldController;

inline constexpr int kGroundLayer = 9;

struct CrowdLevelDefinition {
    FieldShape shape = FieldShape::Circle;
    float radius = 8.75f;  // circle radius, square half side, polygon corner distance
    int characters = 20;
    int props = 3;
    uint32_t seed = 1;  // the crowd's looks and places
};

struct CrowdLevel {
    ObjectPtr<GameObject> root;
    ObjectPtr<FieldController> field;
    std::vector<ObjectPtr<CharController>> characters;
    std::vector<ObjectPtr<GameObject>> props;
};

// The convex hexagon the polygon field uses, corners in order around it.
std::vector<Vector3> CrowdHexagon(float radius);
// Places for `count` characters evenly spread within `reach` of the centre.
std::vector<Vector3> CrowdPlaces(int count, float reach);

CrowdLevel BuildCrowdLevel(const CrowdLevelDefinition& definition = {});
// An endless ground plane at height 0 on the ground layer.
GameObject& BuildGround();
