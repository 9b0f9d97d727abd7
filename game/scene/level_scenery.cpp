/*
 * Builds a level's surroundings from plain coloured shapes: flat discs for sea, shore and land,
 * and small groups of solids for the scenery. Both builders put their objects under one root below
 * the level's transform and create nothing when their list is empty. The shapes of a piece are
 * listed in one function, and a shared helper turns each shape into an object with mesh and
 * material. Looking up a kind by name and listing the names use the same table, so the two cannot
 * disagree.
 */
#include "game/scene/level_scenery.h"

#include <array>
#include <utility>

#include "game/scene/scene_parts.h"
#include "platform/core/game_object.h"
#include "platform/render/effects.h"
#include "platform/render/mesh.h"

namespace {

using SceneParts::Paint;

// Heights under the field's floor (0.004 and up), far enough apart not to fight in the distance.
constexpr float kSeaY = -0.06f, kShoreY = -0.04f, kIslandY = -0.02f;
// How far the shore reaches beyond the land: a piece of radius 10 gets a shore disc of radius
// 11.1.
constexpr float kShoreWidth = 1.1f;
constexpr float kSeaRadius = 160;

// A new kind needs a row here, with the array's size raised to match, and a case in Parts();
// without the case its pieces would be empty.
constexpr std::array<std::pair<std::string_view, SceneryKind>, 8> kKinds{{{"tree", SceneryKind::Tree},
                                                                          {"pine", SceneryKind::Pine},
                                                                          {"palm", SceneryKind::Palm},
                                                                          {"bush", SceneryKind::Bush},
                                                                          {"rock", SceneryKind::Rock},
                                                                          {"hut", SceneryKind::Hut},
                                                                          {"crystal", SceneryKind::Crystal},
                                                                          {"cactus", SceneryKind::Cactus}}};

const Color kBark{0.45f, 0.3f, 0.18f, 1};
const Color kRoof{0.62f, 0.24f, 0.18f, 1};
const Color kDoor{0.25f, 0.17f, 0.12f, 1};

// Parts() fills this by position, so the order of the fields matters. Trailing fields can be left
// out and then mean no offset, no turn and normal size.
struct Shape {
    MeshPtr mesh;
    Color color;
    Vector3 at{0, 0, 0};
    Vector3 euler{0, 0, 0};
    Vector3 scale{1, 1, 1};
};

// The name serves twice, for the object and for the material that Paint() is asked for.
void Add(Transform& parent, const char* name, const Shape& s, bool castShadows = true) {
    GameObject& go = GameObject::Create(name, &parent);
    go.transform().SetLocalPosition(s.at);
    go.transform().SetLocalEulerAngles(s.euler);
    go.transform().SetLocalScale(s.scale);
    go.AddComponent<MeshFilter>({.mesh = s.mesh});
    go.AddComponent<Renderer>({.materials = {Paint(name, s.color)}, .castShadows = castShadows});
}

// The parts of one piece, in metres for size 1 (the piece's scale makes it bigger).
std::vector<Shape> Parts(SceneryKind kind, Color c) {
    // A second tone at 75 percent, which sets neighbouring shapes of one piece apart: a channel of
    // 0.8 becomes 0.6. Alpha is 1 whatever the given colour has.
    const Color dark{c.r * 0.75f, c.g * 0.75f, c.b * 0.75f, 1};
    switch (kind) {
        case SceneryKind::Tree:
            // Upright parts are placed at half their height to stand on 0: the trunk is 1.1 high,
            // so y is 0.55. The crown, radius 0.75 around 1.55, reaches down to 0.8 and hides the
            // trunk's top.
            return {{Meshes::Cylinder(0.14f, 1.1f, 10), kBark, {0, 0.55f, 0}},
                    {Meshes::Sphere(0.75f, 14), c, {0, 1.55f, 0}},
                    {Meshes::Sphere(0.5f, 12), dark, {0.45f, 1.25f, 0.2f}}};
        case SceneryKind::Pine:
            return {{Meshes::Cylinder(0.12f, 0.6f, 8), kBark, {0, 0.3f, 0}},
                    {Meshes::Cone(0.8f, 1.0f, 0, 12), dark, {0, 1.0f, 0}},
                    {Meshes::Cone(0.6f, 0.9f, 0, 12), c, {0, 1.55f, 0}},
                    {Meshes::Cone(0.38f, 0.75f, 0, 12), c, {0, 2.05f, 0}}};
        case SceneryKind::Palm: {
            // The trunk leans 5 degrees about its middle at (0.1, 1.15). Half its length is 1.15,
            // so its top lies at x = 0.1 + 1.15 * sin 5 = 0.2 and y = 2.3, the point where the
            // leaves are attached. Change the lean or the length and the leaves have to move too.
            std::vector<Shape> parts{{Meshes::Cylinder(0.1f, 2.3f, 8), kBark, {0.1f, 1.15f, 0}, {0, 0, -5}}};
            // Five leaves 72 degrees apart close the circle. Each box is centred on the trunk's
            // top, so its tilt of 22 degrees makes one half droop and the other rise.
            for (int i = 0; i < 5; ++i)
                parts.push_back({Meshes::Box({1.5f, 0.05f, 0.36f}),
                                 i % 2 ? c : dark,
                                 {0.2f, 2.3f, 0},
                                 {0, 72.0f * static_cast<float>(i), -22},
                                 {1, 1, 1}});
            parts.push_back({Meshes::Sphere(0.12f, 8), kBark, {0.3f, 2.18f, 0.08f}});
            return parts;
        }
        case SceneryKind::Bush:
            // The spheres are flattened and sunk a little: radius 0.5 times 0.8 is 0.4, around a
            // centre at 0.3, so the lowest point is at -0.1 and no gap shows beneath.
            return {{Meshes::Sphere(0.5f, 12), c, {0, 0.3f, 0}, {0, 0, 0}, {1, 0.8f, 1}},
                    {Meshes::Sphere(0.38f, 10), dark, {0.5f, 0.22f, 0.15f}, {0, 0, 0}, {1, 0.8f, 1}},
                    {Meshes::Sphere(0.32f, 10), c, {-0.35f, 0.2f, 0.3f}, {0, 0, 0}, {1, 0.8f, 1}}};
        case SceneryKind::Rock:
            return {{Meshes::Sphere(0.6f, 9), c, {0, 0.2f, 0}, {8, 20, 5}, {1.2f, 0.75f, 0.9f}},
                    {Meshes::Sphere(0.3f, 7), dark, {0.7f, 0.1f, 0.25f}, {0, 40, 12}, {1, 0.7f, 1.1f}}};
        case SceneryKind::Hut:
            // A cone with four sides is a pyramid, and the turn of 45 degrees lines its edges up
            // with the walls. The roof, 0.9 high around 1.55, starts at 1.1, where the walls end.
            // The door's centre at z = -0.71 lets it stand out 0.035 from the wall at -0.7.
            return {{Meshes::Box({1.6f, 1.1f, 1.4f}), c, {0, 0.55f, 0}},
                    {Meshes::Cone(1.35f, 0.9f, 0, 4), kRoof, {0, 1.55f, 0}, {0, 45, 0}},
                    {Meshes::Box({0.4f, 0.7f, 0.05f}), kDoor, {0.2f, 0.35f, -0.71f}}};
        case SceneryKind::Crystal:
            return {{Meshes::Cone(0.28f, 1.7f, 0, 6), c, {0, 0.8f, 0}, {0, 0, 6}},
                    {Meshes::Cone(0.2f, 1.1f, 0, 6), dark, {0.35f, 0.5f, 0.1f}, {10, 0, -22}},
                    {Meshes::Cone(0.16f, 0.9f, 0, 6), c, {-0.3f, 0.4f, -0.1f}, {-8, 0, 25}}};
        case SceneryKind::Cactus:
            return {{Meshes::Capsule(0.22f, 1.9f, 10), c, {0, 0.95f, 0}},
                    {Meshes::Capsule(0.13f, 0.7f, 8), c, {0.32f, 1.15f, 0}, {0, 0, -20}},
                    {Meshes::Capsule(0.12f, 0.6f, 8), dark, {-0.3f, 0.85f, 0}, {0, 0, 25}}};
    }
    // Each kind in the table returns inside the switch; another value would give a piece without
    // shapes.
    return {};
}

}  // namespace

namespace LevelScenery {

// The match is exact, case included: "tree" is found, "Tree" is not.
std::optional<SceneryKind> KindNamed(std::string_view name) {
    for (const auto& [n, kind] : kKinds)
        if (n == name) return kind;
    return std::nullopt;
}

std::string KindNames() {
    std::string names;
    for (const auto& [n, kind] : kKinds) names += (names.empty() ? "" : ", ") + std::string(n);
    return names;
}

void BuildIsland(Transform& level, const Island& island) {
    // Land decides whether anything is built: without pieces, even a given sea colour creates no
    // sea.
    if (island.pieces.empty()) return;
    GameObject& root = GameObject::Create("Island", &level);
    const auto flat = [&](const char* name, float radius, Vector3 at, Color color) {
        Add(root.transform(), name, {Meshes::Disc(radius, 72), color, at}, false);
    };
    if (island.sea) flat("Sea", kSeaRadius, {0, kSeaY, 0}, *island.sea);
    // Heights belong to the layer, not to the piece. Where two pieces at the same height overlap,
    // the land of one (-0.02) covers the shore of the other (-0.04), and they join into one island
    // with a common coast.
    for (const IslandPiece& p : island.pieces)
        flat("Shore", p.radius + kShoreWidth, p.centre + Vector3{0, kShoreY, 0}, island.shore);
    for (const IslandPiece& p : island.pieces)
        flat("Land", p.radius, p.centre + Vector3{0, kIslandY, 0}, island.color);
}

void BuildScenery(Transform& level, const std::vector<SceneryPlacement>& scenery) {
    if (scenery.empty()) return;
    GameObject& root = GameObject::Create("Scenery", &level);
    for (const SceneryPlacement& s : scenery) {
        GameObject& piece = GameObject::Create("Piece", &root.transform());
        piece.transform().SetLocalPosition(s.position);
        piece.transform().SetLocalEulerAngles({0, s.yaw, 0});
        // Scaling the parent also scales the offsets of its parts, so the piece keeps its
        // proportions: at size 2 a tree's crown sits at 3.1, not 1.55.
        piece.transform().SetLocalScale({s.size, s.size, s.size});
        for (const Shape& part : Parts(s.kind, s.color)) Add(piece.transform(), "Scenery", part);
    }
}

}  // namespace LevelScenery
