/*
 * Builds the first-person weapon models from boxes, cylinders, capsules and a sphere.
 * BuildWeaponModel makes a holder under the weapon, gives it the held offset and scale, hangs a
 * body beneath it and lets the function for the kind fill that body. The outline is measured from
 * the finished body, so it has to come after the parts. The result points at transforms in the
 * scene tree and does not own them.
 */
#include "game/weapons/templates/weapon_models.h"

#include "game/weapons/templates/template_parts.h"

using namespace TemplateParts;

namespace {

constexpr Vector3 kHeld{0.26f, -0.3f, 1.2f};  // from the camera, in its space, until placed
// Sits on the same transform as kHeld, so it shrinks what hangs below but not the offset itself.
// The part sizes here are before scaling: the 0.62 long blade is drawn about 0.37 long.
constexpr float kHeldScale = 0.6f;
constexpr Color kSteel{0.78f, 0.8f, 0.84f, 1};
constexpr Color kDark{0.15f, 0.15f, 0.17f, 1};
constexpr Color kWood{0.62f, 0.42f, 0.22f, 1};

// Cylinders stand along Y, so a pitch of 90 degrees lays them along +Z. The tube is centred at
// 0.05 and reaches 0.375 further, to 0.425, where the muzzle covers its end.
void Bazooka(Transform& m) {
    Part(m, "Tube", Meshes::Cylinder(0.07f, 0.75f, 16), {0.33f, 0.4f, 0.22f, 1}, {0, 0, 0.05f}, {90, 0, 0});
    Part(m, "Muzzle", Meshes::Cylinder(0.08f, 0.06f, 16), kDark, {0, 0, 0.42f}, {90, 0, 0});
    Part(m, "Grip", Meshes::Box({0.04f, 0.14f, 0.05f}), kDark, {0, -0.1f, -0.02f}, {-15, 0, 0});
    Part(m, "Sight", Meshes::Box({0.03f, 0.06f, 0.08f}), kDark, {-0.06f, 0.08f, 0.1f});
}

void Katana(Transform& m) {
    Part(m, "Blade", Meshes::Box({0.014f, 0.045f, 0.62f}), kSteel, {0, 0, 0.28f});
    Part(m, "Guard", Meshes::Cylinder(0.05f, 0.015f, 12), {0.7f, 0.58f, 0.2f, 1}, {0, 0, -0.04f}, {90, 0, 0});
    Part(m, "Grip", Meshes::Cylinder(0.02f, 0.2f, 8), {0.12f, 0.1f, 0.2f, 1}, {0, 0, -0.15f}, {90, 0, 0});
}

// The sticks stand at x of -0.033, 0 and 0.033, about half their width apart, so they merge into
// one bundle.
void Dynamite(Transform& m) {
    for (int i = 0; i < 3; ++i)
        Part(m, "Stick", Meshes::Cylinder(0.032f, 0.24f, 12), {0.85f, 0.15f, 0.1f, 1},
             {-0.033f + 0.033f * static_cast<float>(i), 0, 0}, {70, 0, 0});
    Part(m, "Tape", Meshes::Box({0.11f, 0.07f, 0.025f}), {0.2f, 0.2f, 0.22f, 1}, {0, 0, 0}, {70, 0, 0});
    Part(m, "Fuse", Meshes::Cylinder(0.005f, 0.08f, 6), {0.3f, 0.25f, 0.2f, 1}, {0, 0.04f, 0.13f},
         {30, 0, 0});
}

void Grenade(Transform& m) {
    Part(m, "Shell", Meshes::Sphere(0.07f, 16), {0.25f, 0.36f, 0.18f, 1}, {0, 0, 0});
    Part(m, "Cap", Meshes::Cylinder(0.025f, 0.04f, 10), kDark, {0, 0.075f, 0});
    Part(m, "Lever", Meshes::Box({0.015f, 0.015f, 0.09f}), kSteel, {0, 0.08f, -0.03f}, {-25, 0, 0});
    Part(m, "Ring", Meshes::Cylinder(0.025f, 0.006f, 12), kSteel, {0.035f, 0.085f, 0.02f}, {0, 0, 90});
}

// Each part turns about its own centre, so the positions must follow the tilted line as well. At
// 20 degrees z is about 0.364 of y: 0.12 gives roughly 0.045 for the neck and 0.18 gives 0.065 for
// the rag. A new tilt means new positions.
void Molotov(Transform& m) {
    const Color glass{0.3f, 0.62f, 0.3f, 0.85f};
    Part(m, "Glass", Meshes::Cylinder(0.05f, 0.17f, 14), glass, {0, 0, 0}, {20, 0, 0});
    Part(m, "Neck", Meshes::Cylinder(0.02f, 0.09f, 10), glass, {0, 0.12f, 0.045f}, {20, 0, 0});
    Part(m, "Rag", Meshes::Box({0.035f, 0.05f, 0.035f}), {0.9f, 0.85f, 0.75f, 1}, {0, 0.18f, 0.065f},
         {20, 0, 0});
}

void BaseballBat(Transform& m) {
    Part(m, "Barrel", Meshes::Capsule(0.045f, 0.5f, 14), kWood, {0, 0.05f, 0.22f}, {60, 0, 0});
    Part(m, "Handle", Meshes::Cylinder(0.02f, 0.28f, 10), kWood, {0, -0.1f, -0.05f}, {60, 0, 0});
    Part(m, "Knob", Meshes::Cylinder(0.03f, 0.02f, 10), kDark, {0, -0.17f, -0.17f}, {60, 0, 0});
}

// The corners of every part's box, in the body's space.
std::vector<Vector3> Outline(const Transform& body) {
    std::vector<Vector3> outline;
    for (const Transform* part : body.Children()) {
        const MeshFilter* filter = part->gameObject().GetComponent<MeshFilter>();
        // A child with no mesh adds no corners, and a body with no parts gives an empty outline.
        if (!filter || !filter->GetMesh()) continue;
        const auto& [lo, hi] = filter->GetMesh()->Bounds();
        // Turns a corner first, then moves it. Local scale is not in this pose, so a part must get
        // its size from its mesh.
        const Matrix4x4 pose =
            glm::translate(Matrix4x4(1), part->LocalPosition()) * glm::mat4_cast(part->LocalRotation());
        // The three low bits of i pick a side on each axis: i = 5 is binary 101, which takes hi.x,
        // lo.y and hi.z.
        for (int i = 0; i < 8; ++i) {
            const Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
            outline.push_back(Vector3(pose * Vector4(corner, 1)));
        }
    }
    return outline;
}

}  // namespace

// A new kind needs a case both here and in WeaponKindName. Without them it would get an empty
// body, an empty outline and the name "WeaponModel".
WeaponModel BuildWeaponModel(WeaponKind kind, Transform& weapon) {
    GameObject& model = GameObject::Create(std::string(WeaponKindName(kind)) + "Model", &weapon);
    model.transform().SetLocalPosition(kHeld);
    model.transform().SetLocalScale(Vectors::One * kHeldScale);
    Transform& body = GameObject::Create("Body", &model.transform()).transform();
    switch (kind) {
        case WeaponKind::Bazooka:
            Bazooka(body);
            break;
        case WeaponKind::Katana:
            Katana(body);
            break;
        case WeaponKind::Dynamite:
            Dynamite(body);
            break;
        case WeaponKind::Grenade:
            Grenade(body);
            break;
        case WeaponKind::Molotov:
            Molotov(body);
            break;
        case WeaponKind::BaseballBat:
            BaseballBat(body);
            break;
    }
    // Hung from the model and not the body, so it keeps to the aim when the body leans. At 0.45 it
    // lies on the front face of the bazooka's muzzle, and the other kinds share that point.
    Transform& aim = GameObject::Create("AimPoint", &model.transform()).transform();
    aim.SetLocalPosition({0, 0, 0.45f});
    return {&model.transform(), &body, &aim, Outline(body)};
}

const char* WeaponKindName(WeaponKind kind) {
    switch (kind) {
        case WeaponKind::Bazooka:
            return "Bazooka";
        case WeaponKind::Katana:
            return "Katana";
        case WeaponKind::Dynamite:
            return "Dynamite";
        case WeaponKind::Grenade:
            return "Grenade";
        case WeaponKind::Molotov:
            return "Molotov";
        case WeaponKind::BaseballBat:
            return "BaseballBat";
    }
    return "Weapon";
}
