/*
 * Assembles a character in code and picks varied looks for a crowd. Make wraps a look in a
 * template, and Build then fills a root object: the ragdoll comes first, drawn parts and hanging
 * chains are attached to its bones, and one renderer takes the parts with the materials their slot
 * numbers index. The controllers come last because they are handed the animator, trail, renderer
 * and spine made before them. Ball meshes and the dead material are shared between characters.
 */
#include "game/characters/character_template.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/characters/char_anim_controller.h"
#include "game/characters/char_controller.h"
#include "game/characters/character_animations.h"
#include "game/characters/ragdoll_controller.h"
#include "platform/animation/animation.h"
#include "platform/animation/tail_bone.h"
#include "platform/physics/ragdoll_builder.h"
#include "platform/render/mesh.h"

namespace {

using Bone = RagdollBone;

MaterialPtr Paint(std::string name, Color color) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    return m;
}

// Shifts a copy, so the mesh passed in stays as it was for its other holders.
MeshPtr Moved(MeshPtr mesh, Vector3 offset) {
    auto m = std::make_shared<Mesh>(*mesh);
    for (Vector3& p : m->positions) p += offset;
    return m;
}

// Every character draws the same few balls; they are made once.
const MeshPtr& Ball(float radius, Vector3 offset = {0, 0, 0}) {
    // Keyed by exact floats, which works because the same constants go through the same arithmetic
    // each time. Build asks for eight different balls: one head, two eyes, three ponytail links
    // and two scarf links. Map nodes stay put on insertion, so a returned reference survives later
    // calls.
    static std::map<std::array<float, 4>, MeshPtr> made;
    MeshPtr& mesh = made[{radius, offset.x, offset.y, offset.z}];
    if (!mesh) mesh = Moved(Meshes::Sphere(radius, radius > 0.1f ? 16 : 10), offset);
    return mesh;
}

// Which slot paints each bone's capsule.
constexpr std::array<CharacterSlot, kRagdollBoneCount> kBoneSlots = {
    CharacterSlot::Trousers, CharacterSlot::Shirt,    CharacterSlot::Skin,     CharacterSlot::Shirt,
    CharacterSlot::Skin,     CharacterSlot::Shirt,    CharacterSlot::Skin,     CharacterSlot::Trousers,
    CharacterSlot::Trousers, CharacterSlot::Trousers, CharacterSlot::Trousers,
};

int Slot(CharacterSlot s) { return static_cast<int>(s); }

// A chain of `links` bones hanging from `parent`, each `step` from the last; the tail-bone
// animator on the first makes it lag behind the body. The links are drawn as balls.
GameObject& Chain(const char* name, Transform& parent, Vector3 at, Vector3 step, int links, float radius,
                  CharacterSlot slot, std::vector<RendererPart>& parts) {
    // The first object only anchors the chain and gets no ball: `links` = 3 makes four objects and
    // three balls.
    GameObject& first = GameObject::Create(name, &parent);
    first.transform().SetLocalPosition(at);
    Transform* link = &first.transform();
    for (int i = 1; i <= links; ++i) {
        GameObject& next = GameObject::Create(std::string(name) + "." + std::to_string(i), link);
        next.transform().SetLocalPosition(step);
        // Links shrink by 15 % of the base radius each, so 0.055 gives 0.04675, 0.0385 and
        // 0.03025. The factor turns negative at the seventh link, so a chain must have six at
        // most.
        parts.push_back(
            {&next.transform(), Ball(radius * (1.0f - 0.15f * static_cast<float>(i))), Slot(slot)});
        link = &next.transform();
    }
    first.AddComponent<TailBoneAnimator>({.stiffness = 40.0f, .damping = 6.0f});
    return first;
}

void Build(GameObject& root, const CharacterLook& look) {
    root.transform().SetLocalScale(Vectors::One * look.size);
    const Ragdoll ragdoll = BuildRagdoll(root, {.kinematic = true, .layer = kCharacterLayer});
    auto& bones = root.AddComponent<CharacterBones>();
    for (size_t i = 0; i < kRagdollBoneCount; ++i) bones.Bones[i] = &ragdoll.bodies[i]->transform();

    std::vector<RendererPart> parts;
    // The head is skipped because it gets a ball below; the other ten bones pass no mesh and only
    // name their slot.
    for (size_t i = 0; i < kRagdollBoneCount; ++i)
        if (static_cast<Bone>(i) != Bone::Head)
            parts.push_back({&ragdoll.bodies[i]->transform(), nullptr, Slot(kBoneSlots[i])});
    Transform& head = ragdoll.Bone(Bone::Head);
    parts.push_back({&head, Ball(0.14f, {0, 0.13f, 0}), Slot(CharacterSlot::Skin)});
    // Each eye's centre lies about 0.138 from the centre of the head ball, just inside its radius
    // of 0.14, so roughly half the eye sticks out.
    for (float side : {-1.0f, 1.0f})
        parts.push_back({&head, Ball(0.028f, {side * 0.05f, 0.16f, 0.125f}), Slot(CharacterSlot::Eyes)});
    Chain("Ponytail", head, {0, 0.2f, -0.12f}, {0, -0.06f, -0.07f}, 3, 0.055f, CharacterSlot::Hair, parts);
    Chain("Scarf", ragdoll.Bone(Bone::Spine), {0, 0.44f, -0.12f}, {0, -0.05f, -0.12f}, 2, 0.05f,
          CharacterSlot::Scarf, parts);

    // A slot added to the enum needs a material here too, or its entry stays null.
    std::vector<MaterialPtr> materials(static_cast<size_t>(CharacterSlot::Count));
    materials[Slot(CharacterSlot::Skin)] = Paint("Skin", look.skin);
    materials[Slot(CharacterSlot::Shirt)] = Paint("Shirt", look.shirt);
    materials[Slot(CharacterSlot::Trousers)] = Paint("Trousers", look.trousers);
    materials[Slot(CharacterSlot::Hair)] = Paint("Hair", look.hair);
    materials[Slot(CharacterSlot::Scarf)] = Paint("Scarf", look.scarf);
    materials[Slot(CharacterSlot::Eyes)] = Paint("Eyes", {0.08f, 0.08f, 0.1f, 1});
    auto& body = root.AddComponent<Renderer>({.materials = std::move(materials), .parts = std::move(parts)});

    GameObject& trailObject = GameObject::Create("Trail", &ragdoll.Bone(Bone::Spine));
    trailObject.transform().SetLocalPosition({0, 0.25f, 0});
    auto& trail = trailObject.AddComponent<TrailRenderer>({.time = 0.45f,
                                                           .startColor = look.shirt.WithAlpha(0.8f),
                                                           .endColor = Color::White().WithAlpha(0),
                                                           .startWidth = 0.3f});

    auto& animator = root.AddComponent<Animator>({.controller = CharacterAnimations::IdleController()});
    root.AddComponent<RagdollController>(
        {.recoveredAnimController = CharacterAnimations::RecoveryController()});
    root.AddComponent<CharAnimController>({.animator = &animator});
    root.AddComponent<CharController>({.charSpine = &ragdoll.Bone(Bone::Spine),
                                       .trail = &trail,
                                       .renderer = &body,
                                       .deadMat = CharacterTemplate::DeadMaterial()});
}

// Small, friendly palettes; the index walks each by a different stride so neighbours differ.
constexpr std::array<Color, 8> kShirts = {{{0.88f, 0.22f, 0.2f, 1},
                                           {0.2f, 0.45f, 0.9f, 1},
                                           {0.98f, 0.78f, 0.15f, 1},
                                           {0.25f, 0.7f, 0.35f, 1},
                                           {0.6f, 0.3f, 0.8f, 1},
                                           {0.98f, 0.5f, 0.15f, 1},
                                           {0.15f, 0.7f, 0.7f, 1},
                                           {0.95f, 0.45f, 0.65f, 1}}};
constexpr std::array<Color, 4> kTrousers = {
    {{0.18f, 0.22f, 0.42f, 1}, {0.25f, 0.25f, 0.28f, 1}, {0.42f, 0.3f, 0.2f, 1}, {0.3f, 0.42f, 0.62f, 1}}};
constexpr std::array<Color, 4> kSkins = {
    {{0.98f, 0.82f, 0.68f, 1}, {0.9f, 0.7f, 0.52f, 1}, {0.72f, 0.5f, 0.34f, 1}, {0.5f, 0.34f, 0.22f, 1}}};
constexpr std::array<Color, 4> kHair = {
    {{0.12f, 0.1f, 0.08f, 1}, {0.4f, 0.24f, 0.1f, 1}, {0.92f, 0.78f, 0.4f, 1}, {0.75f, 0.3f, 0.12f, 1}}};

// Scrambles the bits so that neighbouring inputs give unlike outputs. Each step can be undone, so
// two different inputs never share a result; 0 stays 0.
uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

}  // namespace

namespace CharacterTemplate {

Template Make(const CharacterLook& look) {
    // The look is captured by copy, because the default argument is a temporary that does not
    // outlive the call to Make.
    return Template("Character", [look](GameObject& root) { Build(root, look); });
}

CharacterLook CrowdLook(int index, uint32_t seed) {
    // Multiplying by an odd number keeps indices distinct, so under one seed no two share a hash,
    // though their looks can still coincide.
    const uint32_t h = Mix(static_cast<uint32_t>(index) * 2654435761U ^ Mix(seed));
    CharacterLook look;
    // These four colours each read their own byte, and 8 and 4 divide 256, so no entry is
    // favoured. For h = 0x12345678 the shirt is 0x78 % 8 = 0, trousers 0x56 % 4 = 2, skin 0x34 % 4
    // = 0 and hair 0x12 % 4 = 2.
    look.shirt = kShirts[(h & 0xff) % kShirts.size()];
    look.trousers = kTrousers[((h >> 8) & 0xff) % kTrousers.size()];
    look.skin = kSkins[((h >> 16) & 0xff) % kSkins.size()];
    look.hair = kHair[((h >> 24) & 0xff) % kHair.size()];
    // The scarf's byte straddles those of shirt and trousers: the same h gives (0x67 + 3) % 8 = 2.
    // Both draw on one palette and may come out equal.
    look.scarf = kShirts[(((h >> 4) & 0xff) + 3) % kShirts.size()];
    // The remainder runs from 0 to 999, so dividing by 999 reaches both ends: 0 gives 0.9 and 999
    // gives 1.1.
    look.size = 0.9f + 0.2f * static_cast<float>(Mix(h) % 1000) / 999.0f;
    return look;
}

const MaterialPtr& DeadMaterial() {
    // Made on the first call and then kept; changing it would show on each character that uses it.
    static const MaterialPtr dead = Paint("Dead", {0.55f, 0.55f, 0.58f, 1});
    return dead;
}

}  // namespace CharacterTemplate
