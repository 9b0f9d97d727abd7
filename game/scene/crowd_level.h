// A level built in code from its layout: a field of one shape (its painted floor, corners and
// controller), characters standing in it and loose props. The crowd kind lays out a crowd of any
// size; level templates give every place and look themselves. Shared by the crowd playground,
// the level templates, the tests and the benchmarks; the ground under it is the scene's.
#pragma once

#include <cstdint>
#include <vector>

#include "game/characters/character_template.h"
#include "game/field/field_shape.h"
#include "game/scene/level_scenery.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class CharController;
class FieldController;

inline constexpr int kGroundLayer = 9;

struct CrowdMember {
    Vector3 position{0, 0, 0};  // feet, on the ground
    float yaw = 180.0f;         // degrees; 180 faces the camera
    CharacterLook look{};
};

enum class PropKind { Crate, Barrel, Ball };

struct PropPlacement {
    PropKind kind = PropKind::Crate;
    Vector3 position{0, 0.4f, 0};  // centre
    Vector3 size{0.8f, 0.8f, 0.8f};
    float yaw = 0;
    Color color{0.72f, 0.5f, 0.28f, 1};
    float mass = 3.0f;
};

struct LevelLayout {
    FieldShape shape = FieldShape::Circle;
    float radius = 8.75f;          // circle radius, square half side
    std::vector<Vector3> corners;  // NGon, in order
    std::vector<CrowdMember> characters;
    std::vector<PropPlacement> props;
    Color floorColor{0.47f, 0.74f, 0.36f, 1};
    Color rimColor{0.95f, 0.95f, 0.92f, 1};
    Island island;  // none: the scene's ground shows
    std::vector<SceneryPlacement> scenery;
};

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

// The layout of a crowd level: places spread over the field, looks from the crowd palettes.
LevelLayout CrowdLayout(const CrowdLevelDefinition& definition = {});
// Builds the layout under `root` (a new "Level" object when null), the field controller on it.
CrowdLevel BuildLevel(const LevelLayout& layout, GameObject* root = nullptr);
inline CrowdLevel BuildCrowdLevel(const CrowdLevelDefinition& definition = {}) {
    return BuildLevel(CrowdLayout(definition));
}
// An endless ground plane at height 0 on the ground layer.
GameObject& BuildGround(Color color = {0.36f, 0.56f, 0.74f, 1});
