// The thrown and fired projectiles. Each faces +Z; the weapons scale them up to three times
// on the way, so they start small.
#include "game/weapons/helpers/go_scaler.h"
#include "game/weapons/helpers/self_destruct.h"
#include "game/weapons/helpers/trail_rotator.h"
#include "game/weapons/templates/template_parts.h"
#include "game/weapons/templates/weapon_templates.h"
#include "platform/core/engine.h"

using namespace TemplateParts;

namespace {

constexpr Color kSteel{0.78f, 0.8f, 0.84f, 1};
constexpr Color kDark{0.16f, 0.16f, 0.18f, 1};

// Three times the stick's size, breathing faster towards the blast.
AnimationCurve FusePulse() {
    std::vector<Keyframe> keys;
    // The gaps shrink from 0.4 seconds to 0.1. The last beat falls at 2.0, the length of
    // DynamiteBehaviour::FuseSeconds, so a change to the fuse needs a change here too.
    const float beats[] = {0, 0.4f, 0.75f, 1.05f, 1.3f, 1.5f, 1.65f, 1.78f, 1.9f, 2.0f};
    // Even beats hold 3, the size the flight tween ends at, and odd ones 3.55. With ten beats the
    // last index is 9, so the stick is at its largest when the fuse runs out.
    for (size_t i = 0; i < std::size(beats); ++i) keys.push_back({beats[i], i % 2 == 0 ? 3.0f : 3.55f, 0, 0});
    return AnimationCurve(std::move(keys));
}

}  // namespace

namespace WeaponTemplates {

// The template is a function-local static: the first call makes it and later calls return the same
// one. The lambda is handed the root object to fill with components and parts; the other templates
// here work the same way.
const Template& MissileTemplate() {
    static const Template t(Missile, [](GameObject& root) {
        // No weapon code ends the missile: it goes once it has arrived.
        root.AddComponent<SelfDestruct>({.afterTweens = true});
        // At 0.35 seconds the trail outlasts the 0.3 second flight, so on arrival it still reaches
        // back to the launch point.
        root.AddComponent<TrailRenderer>(
            {.time = 0.35f, .startColor = {0.9f, 0.9f, 0.88f, 0.8f}, .startWidth = 0.12f, .endWidth = 0.02f});
        Transform& r = root.transform();
        // A cylinder's length runs along its own up axis, so 90 degrees about X lays it along the
        // flight. It then spans -0.15 to 0.15, and the nose, a sphere of the same radius centred
        // at 0.15, rounds off the front.
        Part(r, "Body", Meshes::Cylinder(0.045f, 0.3f, 12), {0.35f, 0.42f, 0.24f, 1}, {0, 0, 0}, {90, 0, 0});
        Part(r, "Nose", Meshes::Sphere(0.045f, 12), {0.85f, 0.2f, 0.12f, 1}, {0, 0, 0.15f});
        // Two thin plates crossed through the body make four fins. They span -0.16 to -0.1 along
        // the missile, so they overhang the tail at -0.15 slightly, and the exhaust at -0.17
        // starts just behind them.
        Part(r, "FinA", Meshes::Box({0.16f, 0.012f, 0.06f}), kDark, {0, 0, -0.13f});
        Part(r, "FinB", Meshes::Box({0.012f, 0.16f, 0.06f}), kDark, {0, 0, -0.13f});
        GameObject& flame = GameObject::Create("Exhaust", &r);
        flame.transform().SetLocalPosition({0, 0, -0.17f});
        flame.transform().SetLocalEulerAngles({-90, 0, 0});  // up of the emitter is the missile's back
        flame.AddComponent<ParticleSystem>(ParticleSystemDefinition{.startLifetime = 0.18f,
                                                                    .startSpeed = 1.5f,
                                                                    .startSize = 0.12f,
                                                                    .startColor = {1, 0.85f, 0.3f, 1},
                                                                    .endColor = {1, 0.3f, 0.05f, 0},
                                                                    .rateOverTime = 90,
                                                                    .spreadAngle = 12,
                                                                    .seed = 61});
    });
    return t;
}

const Template& BladeTemplate() {
    static const Template t(Blade, [](GameObject& root) {
        // Rolls by itself because the katana's Fire never calls SetCanRoll. The timer equals the
        // 0.3 second flight, and 1440 degrees per second over that time gives 432 degrees, a turn
        // and a fifth.
        root.AddComponent<TrailRotator>({.timer = 0.3f, .rotatorSpeed = 1440, .rollOnStart = true});
        root.AddComponent<TrailRenderer>(
            {.time = 0.15f, .startColor = {0.85f, 0.95f, 1, 0.7f}, .startWidth = 0.1f, .endWidth = 0});
        Transform& r = root.transform();
        // The pieces meet end to end along Z: the blade spans -0.09 to 0.25, the guard -0.11 to
        // -0.09 and the grip -0.23 to -0.11. Moving or resizing one opens a gap unless its
        // neighbours follow.
        Part(r, "Blade", Meshes::Box({0.012f, 0.035f, 0.34f}), kSteel, {0, 0, 0.08f});
        Part(r, "Guard", Meshes::Box({0.07f, 0.015f, 0.02f}), {0.7f, 0.58f, 0.2f, 1}, {0, 0, -0.1f});
        Part(r, "Grip", Meshes::Cylinder(0.014f, 0.12f, 8), {0.12f, 0.1f, 0.2f, 1}, {0, 0, -0.17f},
             {90, 0, 0});
    });
    return t;
}

const Template& DynamiteStickTemplate() {
    static const Template t(DynamiteStick, [](GameObject& root) {
        // Has to sit on the root: the dynamite's Fire looks for it there to switch it off for the
        // flight, and the root is what the growth tween scales.
        root.AddComponent<GOScaler>({.curve = FusePulse()});
        Transform& r = root.transform();
        Part(r, "Stick", Meshes::Cylinder(0.035f, 0.2f, 12), {0.85f, 0.15f, 0.1f, 1}, {0, 0, 0}, {90, 0, 0});
        // Its radius is 0.002 more than the stick's, which keeps the two surfaces from coinciding
        // and flickering.
        Part(r, "Band", Meshes::Cylinder(0.037f, 0.03f, 12), {0.95f, 0.85f, 0.6f, 1}, {0, 0, 0.04f},
             {90, 0, 0});
        Part(r, "Fuse", Meshes::Cylinder(0.005f, 0.05f, 6), {0.3f, 0.25f, 0.2f, 1}, {0, 0.01f, -0.12f},
             {60, 0, 0});
        // Behind the stick's rear end, which lies at -0.1, and close to the fuse; as a child of
        // the root it follows the stick through the lob.
        GameObject& spark = GameObject::Create("Spark", &r);
        spark.transform().SetLocalPosition({0, 0.03f, -0.14f});
        spark.AddComponent<ParticleSystem>(ParticleSystemDefinition{.startLifetime = 0.25f,
                                                                    .startSpeed = 0.8f,
                                                                    .startSize = 0.05f,
                                                                    .startColor = {1, 0.95f, 0.5f, 1},
                                                                    .endColor = {1, 0.4f, 0.1f, 0},
                                                                    .rateOverTime = 40,
                                                                    .spreadAngle = 60,
                                                                    .seed = 71});
    });
    return t;
}

const Template& GrenadeTemplate() {
    static const Template t(Grenade, [](GameObject& root) {
        // The spin covers the whole life of a throw: 0.7 seconds of lob, 0.65 of bounces and 0.5
        // of rest make 1.85. Changing any of those in the grenade's behaviour means changing this
        // sum. It waits for Fire to call SetCanRoll.
        root.AddComponent<TrailRotator>({.timer = 1.85f, .rotatorSpeed = 600});
        Transform& r = root.transform();
        Part(r, "Shell", Meshes::Sphere(0.055f, 14), {0.25f, 0.36f, 0.18f, 1}, {0, 0, 0});
        // Spans 0.045 to 0.075 in height, so its foot is sunk into the shell, whose top is at
        // 0.055.
        Part(r, "Cap", Meshes::Cylinder(0.02f, 0.03f, 8), kDark, {0, 0.06f, 0});
        Part(r, "Lever", Meshes::Box({0.012f, 0.012f, 0.07f}), kSteel, {0, 0.065f, -0.02f}, {-25, 0, 0});
    });
    return t;
}

const Template& BottleTemplate() {
    static const Template t(Bottle, [](GameObject& root) {
        // Lasts as long as the 0.7 second lob; at 720 degrees per second the bottle makes 504
        // degrees, or 1.4 turns, before it lands.
        root.AddComponent<TrailRotator>({.timer = 0.7f, .rotatorSpeed = 720});
        Transform& r = root.transform();
        // The bottle is stacked upwards with small overlaps: the glass ends at 0.065 and the neck
        // runs from 0.06 to 0.13. The alpha of 0.85 makes Paint set a separate render queue for
        // both.
        Part(r, "Glass", Meshes::Cylinder(0.04f, 0.13f, 12), {0.3f, 0.62f, 0.3f, 0.85f}, {0, 0, 0});
        Part(r, "Neck", Meshes::Cylinder(0.016f, 0.07f, 8), {0.3f, 0.62f, 0.3f, 0.85f}, {0, 0.095f, 0});
        // Spans 0.12 to 0.16, so it starts inside the neck, and the flame below is placed exactly
        // at its top.
        Part(r, "Rag", Meshes::Box({0.03f, 0.04f, 0.03f}), {0.9f, 0.85f, 0.75f, 1}, {0, 0.14f, 0});
        GameObject& flame = GameObject::Create("RagFlame", &r);
        flame.transform().SetLocalPosition({0, 0.16f, 0});
        flame.AddComponent<ParticleSystem>(ParticleSystemDefinition{.startLifetime = 0.3f,
                                                                    .startSpeed = 0.6f,
                                                                    .startSize = 0.09f,
                                                                    .startColor = {1, 0.8f, 0.3f, 1},
                                                                    .endColor = {0.9f, 0.2f, 0.05f, 0},
                                                                    .rateOverTime = 45,
                                                                    .spreadAngle = 30,
                                                                    .seed = 81});
    });
    return t;
}

}  // namespace WeaponTemplates
