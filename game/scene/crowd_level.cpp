#include "game/scene/crowd_level.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "game/characters/char_controller.h"
#include "game/characters/character_template.h"
#include "game/field/field_controller.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "platform/render/mesh.h"

namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;

MaterialPtr Paint(std::string name, Color color) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    return m;
}

std::vector<Vector2> Flat(const std::vector<Vector3>& corners, float scale = 1) {
    std::vector<Vector2> out;
    for (const Vector3& c : corners) out.emplace_back(c.x * scale, c.z * scale);
    return out;
}

// The floor of the field, a rim under it, in colours that read against the ground.
void PaintFloor(Transform& level, FieldShape shape, float radius, const std::vector<Vector3>& corners) {
    auto floor = [&](const char* name, MeshPtr mesh, Color color, float y) {
        GameObject& go = GameObject::Create(name, &level);
        go.transform().SetLocalPosition({0, y, 0});
        go.AddComponent<MeshFilter>({.mesh = std::move(mesh)});
        go.AddComponent<Renderer>({.materials = {Paint(name, color)}});
    };
    const Color top{0.47f, 0.74f, 0.36f, 1}, rim{0.95f, 0.95f, 0.92f, 1};
    const float r = radius;
    switch (shape) {
        case FieldShape::Circle:
            floor("Rim", Meshes::Disc(r + 0.25f, 72), rim, 0.004f);
            floor("Floor", Meshes::Disc(r, 72), top, 0.008f);
            break;
        case FieldShape::Square:
            floor("Rim",
                  Meshes::Prism({{-r - 0.25f, -r - 0.25f},
                                 {r + 0.25f, -r - 0.25f},
                                 {r + 0.25f, r + 0.25f},
                                 {-r - 0.25f, r + 0.25f}},
                                0.004f),
                  rim, 0);
            floor("Floor", Meshes::Prism({{-r, -r}, {r, -r}, {r, r}, {-r, r}}, 0.008f), top, 0);
            break;
        case FieldShape::NGon:
            floor("Rim", Meshes::Prism(Flat(corners, 1 + 0.25f / r), 0.004f), rim, 0);
            floor("Floor", Meshes::Prism(Flat(corners), 0.008f), top, 0);
            break;
    }
}

float InnerReach(FieldShape shape, float radius) {
    // The hexagon's edges are nearer the centre than its corners.
    return shape == FieldShape::NGon ? radius * 0.8f : radius;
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

CrowdLevel BuildCrowdLevel(const CrowdLevelDefinition& d) {
    CrowdLevel level;
    GameObject& root = GameObject::Create("Level");
    level.root = root;

    const std::vector<Vector3> hexagon = CrowdHexagon(d.radius);
    std::vector<Transform*> corners;
    if (d.shape == FieldShape::NGon)
        for (size_t i = 0; i < hexagon.size(); ++i) {
            GameObject& corner = GameObject::Create("Corner" + std::to_string(i), &root.transform());
            corner.transform().SetLocalPosition(hexagon[i]);
            corners.push_back(&corner.transform());
        }
    PaintFloor(root.transform(), d.shape, d.radius, hexagon);

    const std::vector<Vector3> places =
        CrowdPlaces(d.characters + d.props, InnerReach(d.shape, d.radius) * 0.72f);
    std::vector<GameObject*> props;
    for (int i = 0; i < d.props; ++i) {
        // Every few places a crate, so crates stand among the crowd.
        const Vector3 at = places[static_cast<size_t>(d.characters + i)] * 0.55f + Vector3{0, 0.4f, 0};
        GameObject& crate = GameObject::Create("Crate" + std::to_string(i), &root.transform());
        crate.transform().SetPosition(at);
        crate.transform().SetEulerAngles({0, 25.0f * static_cast<float>(i), 0});
        crate.AddComponent<BoxCollider>({.size = {0.8f, 0.8f, 0.8f}});
        crate.AddComponent<Rigidbody>({.mass = 3.0f});
        crate.AddComponent<Renderer>({.materials = {Paint("Crate", {0.72f, 0.5f, 0.28f, 1})}});
        props.push_back(&crate);
        level.props.emplace_back(crate);
    }

    auto& field = root.AddComponent<FieldController>(
        {.fieldShape = d.shape, .fieldRadius = d.radius, .nGonCorners = corners, .props = props});
    level.field = field;

    for (int i = 0; i < d.characters; ++i) {
        const Vector3 at = places[static_cast<size_t>(i)];
        const float yaw =
            180.0f + 35.0f * std::sin(static_cast<float>(i) * 2.3f + static_cast<float>(d.seed));
        auto& person =
            Instantiate<CharController>(CharacterTemplate::Make(CharacterTemplate::CrowdLook(i, d.seed)), at,
                                        Quaternions::Euler(0, yaw, 0), &root.transform());
        level.characters.emplace_back(person);
    }
    return level;
}

GameObject& BuildGround() {
    GameObject& ground = GameObject::Create("Ground");
    ground.SetLayer(kGroundLayer);
    ground.AddComponent<PlaneCollider>();
    ground.AddComponent<Renderer>({.materials = {Paint("Ground", {0.36f, 0.56f, 0.74f, 1})}});
    return ground;
}
