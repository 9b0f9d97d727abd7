/*
 * Turns a short level definition into a layout, and a layout into live objects under one root.
 * CrowdLayout is arithmetic on a spiral of places: the first go to characters, the rest to crates,
 * and no object is created yet. BuildLevel then makes corners, floor, scenery and props, puts the
 * field controller and its markers on the root, and adds the characters last. That order matters
 * because the controller's definition takes the finished corners and props.
 */
#include "game/scene/crowd_level.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "game/characters/char_controller.h"
#include "game/field/field_controller.h"
#include "game/field/survivor_markers.h"
#include "game/scene/scene_parts.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "platform/render/mesh.h"

namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;
constexpr float kRimWidth = 0.25f;

using SceneParts::Paint;

std::vector<Vector2> Flat(const std::vector<Vector3>& corners, float scale = 1) {
    std::vector<Vector2> out;
    for (const Vector3& c : corners) out.emplace_back(c.x * scale, c.z * scale);
    return out;
}

// The polygon's corners pushed out from its centre by `width`, for the rim under the floor.
std::vector<Vector2> Widened(const std::vector<Vector3>& corners, float width) {
    Vector2 centre{0, 0};
    for (const Vector3& c : corners) centre += Vector2{c.x, c.z};
    // An empty polygon divides by one here instead of zero, and the result is then an empty list.
    centre /= static_cast<float>(std::max<size_t>(1, corners.size()));
    std::vector<Vector2> out;
    for (const Vector3& c : corners) {
        const Vector2 p{c.x, c.z};
        const float d = glm::length(p - centre);
        // The push runs along the line from the centre, not square to the edges: on a regular
        // hexagon a width of 0.25 moves each edge out by about 0.22. A corner within 1e-4 of the
        // centre has no usable direction and stays put.
        out.push_back(d > 1e-4f ? p + (p - centre) / d * width : p);
    }
    return out;
}

// The floor of the field, a rim under it, in colours that read against the ground.
void PaintFloor(Transform& level, const LevelLayout& layout) {
    auto floor = [&](const char* name, MeshPtr mesh, Color color, float y) {
        GameObject& go = GameObject::Create(name, &level);
        go.transform().SetLocalPosition({0, y, 0});
        go.AddComponent<MeshFilter>({.mesh = std::move(mesh)});
        go.AddComponent<Renderer>({.materials = {Paint(name, color)}});
    };
    const float r = layout.radius, w = kRimWidth;
    switch (layout.shape) {
        case FieldShape::Circle:
            // The rim is a larger copy of the whole floor, set 0.004 lower, so just its outer band
            // shows. The small steps in height keep rim, floor and ground from flickering through
            // each other.
            floor("Rim", Meshes::Disc(r + w, 72), layout.rimColor, 0.004f);
            floor("Floor", Meshes::Disc(r, 72), layout.floorColor, 0.008f);
            break;
        case FieldShape::Square:
            floor("Rim",
                  Meshes::Prism({{-r - w, -r - w}, {r + w, -r - w}, {r + w, r + w}, {-r - w, r + w}}, 0.004f),
                  layout.rimColor, 0);
            floor("Floor", Meshes::Prism({{-r, -r}, {r, -r}, {r, r}, {-r, r}}, 0.008f), layout.floorColor, 0);
            break;
        case FieldShape::NGon:
            floor("Rim", Meshes::Prism(Widened(layout.corners, w), 0.004f), layout.rimColor, 0);
            floor("Floor", Meshes::Prism(Flat(layout.corners), 0.008f), layout.floorColor, 0);
            break;
    }
}

float InnerReach(FieldShape shape, float radius) {
    // The hexagon's edges are nearer the centre than its corners.
    return shape == FieldShape::NGon ? radius * 0.8f : radius;
}

const char* PropName(PropKind kind) {
    switch (kind) {
        case PropKind::Barrel:
            return "Barrel";
        case PropKind::Ball:
            return "Ball";
        case PropKind::Crate:
            break;
    }
    return "Crate";
}

GameObject& BuildProp(Transform& level, const PropPlacement& p, int index) {
    GameObject& prop = GameObject::Create(PropName(p.kind) + std::to_string(index), &level);
    prop.transform().SetPosition(p.position);
    prop.transform().SetEulerAngles({0, p.yaw, 0});
    const float radius = 0.5f * std::max(p.size.x, p.size.z);
    switch (p.kind) {
        case PropKind::Barrel:
            // A capsule can't be shorter than its two round ends, so the height is at least the
            // diameter: a barrel 1 wide and 0.5 tall gets a collider 1 tall, while its mesh stays
            // 0.5.
            prop.AddComponent<CapsuleCollider>({.radius = radius, .height = std::max(p.size.y, 2 * radius)});
            prop.AddComponent<MeshFilter>({.mesh = Meshes::Cylinder(radius, p.size.y, 20)});
            break;
        case PropKind::Ball:
            prop.AddComponent<SphereCollider>({.radius = radius});
            prop.AddComponent<MeshFilter>({.mesh = Meshes::Sphere(radius, 20)});
            break;
        case PropKind::Crate:
            prop.AddComponent<BoxCollider>({.size = p.size});
            break;
    }
    prop.AddComponent<Rigidbody>({.mass = p.mass});
    prop.AddComponent<Renderer>({.materials = {Paint(PropName(p.kind), p.color)}});
    return prop;
}

}  // namespace

std::vector<Vector3> CrowdHexagon(float radius) {
    // Slightly irregular, so both the test and the eye see a polygon and not a circle.
    const float stretch[6] = {1.0f, 0.92f, 1.05f, 0.95f, 1.0f, 0.9f};
    std::vector<Vector3> corners;
    for (int i = 0; i < 6; ++i) {
        const float a = kTau * static_cast<float>(i) / 6.0f + 0.3f;
        corners.push_back({std::cos(a) * radius * stretch[i], 0, std::sin(a) * radius * stretch[i]});
    }
    return corners;
}

// A golden-angle spiral: each place turns about 137.5 degrees from the one before, which avoids
// visible spokes. The square root makes the covered area grow evenly with the index, so the
// spacing is alike near the centre and near the edge. Four places with a reach of 10 get radii of
// about 3.5, 6.1, 7.9 and 9.4. A count of zero gives an empty list.
std::vector<Vector3> CrowdPlaces(int count, float reach) {
    std::vector<Vector3> places;
    const float golden = std::numbers::pi_v<float> * (3 - std::sqrt(5.0f));
    for (int i = 0; i < count; ++i) {
        const float r =
            reach * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(std::max(1, count)));
        const float a = golden * static_cast<float>(i);
        places.push_back({std::cos(a) * r, 0, std::sin(a) * r});
    }
    return places;
}

LevelLayout CrowdLayout(const CrowdLevelDefinition& d) {
    LevelLayout layout;
    layout.shape = d.shape;
    layout.radius = d.radius;
    if (d.shape == FieldShape::NGon) layout.corners = CrowdHexagon(d.radius);
    // One spiral is sized for characters and props together. On a circle of radius 8.75 it ends
    // within 6.3 of the centre, leaving a free band along the edge.
    const std::vector<Vector3> places =
        CrowdPlaces(d.characters + d.props, InnerReach(d.shape, d.radius) * 0.72f);
    for (int i = 0; i < d.props; ++i) {
        // Every few places a crate, so crates stand among the crowd.
        PropPlacement crate;
        // Props take the outermost places, pulled in to 0.55 of their distance: with the default
        // 20 characters and 3 props that is about 3.3 to 3.4 from the centre. The lift of 0.4 is
        // half the default crate's height, so it rests on the ground.
        crate.position = places[static_cast<size_t>(d.characters + i)] * 0.55f + Vector3{0, 0.4f, 0};
        crate.yaw = 25.0f * static_cast<float>(i);
        layout.props.push_back(crate);
    }
    for (int i = 0; i < d.characters; ++i) {
        // The sine keeps everyone within 35 degrees of 180, so between 145 and 215, and the seed
        // shifts the wave.
        const float yaw =
            180.0f + 35.0f * std::sin(static_cast<float>(i) * 2.3f + static_cast<float>(d.seed));
        layout.characters.push_back(
            {places[static_cast<size_t>(i)], yaw, CharacterTemplate::CrowdLook(i, d.seed)});
    }
    return layout;
}

CrowdLevel BuildLevel(const LevelLayout& layout, GameObject* rootObject) {
    CrowdLevel level;
    GameObject& root = rootObject ? *rootObject : GameObject::Create("Level");
    level.root = root;

    // Stays empty for a circle or a square. The corners are children of the root, so they follow
    // it when it moves.
    std::vector<Transform*> corners;
    if (layout.shape == FieldShape::NGon)
        for (size_t i = 0; i < layout.corners.size(); ++i) {
            GameObject& corner = GameObject::Create("Corner" + std::to_string(i), &root.transform());
            corner.transform().SetLocalPosition(layout.corners[i]);
            corners.push_back(&corner.transform());
        }
    LevelScenery::BuildIsland(root.transform(), layout.island);
    PaintFloor(root.transform(), layout);
    LevelScenery::BuildScenery(root.transform(), layout.scenery);

    std::vector<GameObject*> props;
    for (size_t i = 0; i < layout.props.size(); ++i) {
        GameObject& prop = BuildProp(root.transform(), layout.props[i], static_cast<int>(i));
        props.push_back(&prop);
        level.props.emplace_back(prop);
    }

    auto& field = root.AddComponent<FieldController>(
        {.fieldShape = layout.shape, .fieldRadius = layout.radius, .nGonCorners = corners, .props = props});
    level.field = field;
    root.AddComponent<SurvivorMarkers>({.field = &field});

    for (const CrowdMember& member : layout.characters) {
        auto& person = Instantiate<CharController>(CharacterTemplate::Make(member.look), member.position,
                                                   Quaternions::Euler(0, member.yaw, 0), &root.transform());
        level.characters.emplace_back(person);
    }
    return level;
}

GameObject& BuildGround(Color color) {
    // Made without a parent, so it doesn't go away with a level's root.
    GameObject& ground = GameObject::Create("Ground");
    ground.SetLayer(kGroundLayer);
    ground.AddComponent<PlaneCollider>();
    ground.AddComponent<Renderer>({.materials = {Paint("Ground", color)}});
    return ground;
}
