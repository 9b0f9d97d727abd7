// Explosion, spark and fire effects: particle bursts that end themselves, and the molotov's
// fire that burns on and spreads.
#include "game/weapons/helpers/molotov_fire.h"
#include "game/weapons/helpers/self_destruct.h"
#include "game/weapons/templates/template_parts.h"
#include "game/weapons/templates/weapon_templates.h"
#include "platform/core/engine.h"

using namespace TemplateParts;

namespace {

constexpr Color kFlame{1.0f, 0.78f, 0.25f, 1};
constexpr Color kEmber{0.85f, 0.2f, 0.05f, 0};
constexpr Color kSmoke{0.35f, 0.33f, 0.32f, 0.5f};
constexpr Color kSmokeGone{0.5f, 0.5f, 0.5f, 0};

ParticleSystemDefinition Burst(int count, float lifetime, float speed, float size, Color from, Color to,
                               float spread, float endSize, uint32_t seed) {
    return {.duration = 0.2f,
            .loop = false,
            .startLifetime = lifetime,
            .startSpeed = speed,
            .startSize = size,
            .startColor = from,
            .endColor = to,
            .endSizeFactor = endSize,
            .gravityModifier = 0.15f,
            .rateOverTime = 0,
            .bursts = {{0, count}},
            .spreadAngle = spread,
            .seed = seed};
}

void BuildBlast(GameObject& root, float scale) {
    root.AddComponent<SelfDestruct>({.seconds = 2.0f});
    UprightEmitter(root.transform(), "Flash",
                   Burst(36, 0.55f, 7 * scale, 0.8f * scale, kFlame, kEmber, 85, 2.0f, 11));
    UprightEmitter(root.transform(), "Smoke",
                   Burst(14, 1.4f, 2.2f * scale, 0.7f * scale, kSmoke, kSmokeGone, 70, 2.0f, 12));
    // Debris flies in a heavy arc.
    ParticleSystemDefinition debris =
        Burst(18, 0.9f, 9 * scale, 0.18f, {0.3f, 0.24f, 0.16f, 1}, {0.3f, 0.24f, 0.16f, 0}, 55, 1, 13);
    debris.gravityModifier = 1.5f;
    UprightEmitter(root.transform(), "Debris", debris);
}

ParticleSystemDefinition Flames(float rate, float size, uint32_t seed) {
    return {.duration = 1,
            .loop = true,
            .startLifetime = 0.8f,
            .startSpeed = 2.0f,
            .startSize = size,
            .startColor = kFlame,
            .endColor = kEmber,
            .endSizeFactor = 0.3f,
            .rateOverTime = rate,
            .spreadAngle = 20,
            .seed = seed};
}

}  // namespace

namespace WeaponTemplates {

const Template& ExplosionTemplate() {
    static const Template t(Explosion, [](GameObject& root) { BuildBlast(root, 1.0f); });
    return t;
}

const Template& BigExplosionTemplate() {
    static const Template t(BigExplosion, [](GameObject& root) { BuildBlast(root, 1.5f); });
    return t;
}

const Template& SparkTemplate() {
    static const Template t(Spark, [](GameObject& root) {
        root.AddComponent<SelfDestruct>({.seconds = 1.0f});
        UprightEmitter(root.transform(), "Sparks",
                       Burst(12, 0.35f, 5, 0.25f, {1, 1, 0.85f, 1}, {1, 0.6f, 0.2f, 0}, 75, 0.4f, 21));
        UprightEmitter(
            root.transform(), "Dust",
            Burst(6, 0.8f, 1.5f, 0.3f, {0.8f, 0.75f, 0.65f, 0.35f}, {0.8f, 0.75f, 0.65f, 0}, 60, 2, 22));
    });
    return t;
}

const Template& BatHitTemplate() {
    // Four of these every fifth of a second, also while the bat still flies by the camera:
    // a few short sparks, no dust.
    static const Template t(BatHit, [](GameObject& root) {
        root.AddComponent<SelfDestruct>({.seconds = 0.5f});
        UprightEmitter(root.transform(), "Sparks",
                       Burst(5, 0.25f, 3, 0.1f, {1, 1, 0.85f, 1}, {1, 0.6f, 0.2f, 0}, 80, 0.5f, 23));
    });
    return t;
}

const Template& FireTemplate() {
    static const Template t(Fire, [](GameObject& root) {
        root.AddComponent<MolotovFire>({.smallFire = &SmallFireTemplate()});
        // A patch of flames rather than one jet; local (x, y) is the ground once pitched.
        const Vector3 spots[] = {
            {0, 0, 0}, {0.7f, 0, 0.2f}, {-0.6f, 0, 0.4f}, {0.2f, 0, -0.7f}, {-0.3f, 0, -0.5f}};
        uint32_t seed = 31;
        for (const Vector3& at : spots)
            UprightEmitter(root.transform(), "Flames", Flames(28, 0.75f, seed++), {at.x, at.z, 0});
        ParticleSystemDefinition smoke = Flames(6, 0.7f, 40);
        smoke.startColor = kSmoke;
        smoke.endColor = kSmokeGone;
        smoke.startLifetime = 2.0f;
        smoke.endSizeFactor = 2.0f;
        // Made pitched 90 degrees: local -z is world up.
        UprightEmitter(root.transform(), "Smoke", smoke, {0, 0, -0.6f});
    });
    return t;
}

const Template& SmallFireTemplate() {
    static const Template t("SmallFire", [](GameObject& root) {
        root.AddComponent<SelfDestruct>({.seconds = 3.0f});
        // Made at any turn: the flames rise by their own lift rather than by the emitter's axis.
        ParticleSystemDefinition d = Flames(18, 0.45f, 51);
        d.startSpeed = 0.4f;
        d.spreadAngle = 180;
        d.gravityModifier = -0.35f;
        root.AddComponent<ParticleSystem>(d);
    });
    return t;
}

}  // namespace WeaponTemplates
