// What stands round a level's field: the island under it (a union of discs with a shore), the
// sea beyond, and scenery on the island (trees, rocks, huts, ...). All of it is only drawn:
// nothing collides with it and the aiming rays pass through it to the ground.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

class Transform;

struct IslandPiece {
    Vector3 centre{0, 0, 0};  // on the ground
    float radius = 30;
};

struct Island {
    std::vector<IslandPiece> pieces;  // none: no island is drawn
    Color color{0.42f, 0.6f, 0.5f, 1};
    Color shore{0.42f, 0.6f, 0.5f, 1};  // a band round the island's edge
    std::optional<Color> sea;           // the water round it; without it the sky shows beyond
};

enum class SceneryKind { Tree, Pine, Palm, Bush, Rock, Hut, Crystal, Cactus };

struct SceneryPlacement {
    SceneryKind kind = SceneryKind::Tree;
    Vector3 position{0, 0, 0};  // on the ground
    float size = 1;             // 1: a tree some 2.2 m tall
    float yaw = 0;              // degrees
    Color color{0.3f, 0.62f, 0.28f, 1};
};

namespace LevelScenery {
// The kind of a name in a level file ("tree", "pine", ...), or nothing.
std::optional<SceneryKind> KindNamed(std::string_view name);
// The names, for messages: "tree, pine, ...".
std::string KindNames();

// The sea, the shore and the island under `level`, just below the field's floor.
void BuildIsland(Transform& level, const Island& island);
// Each piece of scenery under `level`.
void BuildScenery(Transform& level, const std::vector<SceneryPlacement>& scenery);
}  // namespace LevelScenery
