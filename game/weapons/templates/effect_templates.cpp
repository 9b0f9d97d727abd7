// The blasts of each weapon kind (a short glare, a white-hot core, a fireball, a shock ring
// along the ground, debris in an arc, smoke) as particle bursts that end themselves, and the
// molotov's fire that burns on and spreads.
#include <cmath>
#include <memory>

#include "game/screens/ui_sprites.h"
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
// Effects are made pitched 90 degrees: local -z is world up.
constexpr float kLift = -1.0f;

// How one kind's blast looks. Sizes and speeds are at scale 1 and grow with `scale`.
struct BlastLook {
    float scale = 1;
    Color core{1, 0.97f, 0.8f, 1};       // white-hot, added to the light
    Color coreEnd{1, 0.45f, 0.1f, 0};    // it cools to this as it goes
    Color flash{1, 0.93f, 0.75f, 0.8f};  // one short glare over the whole blast; alpha 0: none
    Color fire{1, 0.55f, 0.15f, 1};      // the fireball; alpha 0: none
    // The shock ring adds light, so it reads on a pale floor and a dark one alike.
    Color ring{0.5f, 0.45f, 0.36f, 1};
    Color debris{0.32f, 0.25f, 0.17f, 1};
    int coreCount = 7, ringCount = 80, debrisCount = 14;
    float coreSize = 1.2f, debrisSize = 0.36f;     // the core's grows with the scale
    const char* debrisSprite = "confetti_square";  // none: glowing sparks
    float smoke = 1;                               // share of the full smoke
    uint32_t seed = 11;
};

std::shared_ptr<const Sprite> ParticleSprite(const char* name) {
    return name ? UiSprites::Find(name) : nullptr;
}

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

// The glare: one huge glow, gone in a tenth of a second.
void Flash(Transform& root, const BlastLook& look) {
    if (look.flash.a <= 0) return;
    ParticleSystemDefinition d = Burst(1, 0.1f, 0, 6.0f * std::sqrt(look.scale), look.flash,
                                       look.flash.WithAlpha(0), 0, 1.5f, look.seed);
    d.gravityModifier = 0;
    d.additive = true;
    d.cameraPull = 0.5f;
    UprightEmitter(root, "Flash", d, {0, 0, 0.5f * kLift});
}

// The white-hot heart, bright enough to read on any floor, cooling as it swells.
void Core(Transform& root, const BlastLook& look) {
    ParticleSystemDefinition d = Burst(look.coreCount, 0.22f, 2.0f * look.scale, look.coreSize * look.scale,
                                       look.core, look.coreEnd, 90, 1.7f, look.seed + 1);
    d.gravityModifier = 0;
    d.drag = 4;
    d.sizeSpread = 0.4f;
    d.additive = true;
    d.cameraPull = 0.5f;
    UprightEmitter(root, "Core", d, {0, 0, 0.4f * kLift});
}

// Flame that boils up and out, yellow to orange to soot.
void Fireball(Transform& root, const BlastLook& look) {
    if (look.fire.a <= 0) return;
    ParticleSystemDefinition d = Burst(20, 0.75f, 6.0f * look.scale, 1.4f * look.scale, Color::White(),
                                       Color::White(), 75, 2.0f, look.seed + 2);
    d.colorOverLifetime = {{{0, {1, 1, 0.8f, 1}},
                            {0.2f, look.fire},
                            {0.55f, {0.4f, 0.3f, 0.27f, 0.85f}},
                            {1, {0.3f, 0.3f, 0.3f, 0}}}};
    d.gravityModifier = -0.3f;  // hot: it rises
    d.drag = 3.5f;
    d.speedSpread = 0.5f;
    d.sizeSpread = 0.4f;
    d.cameraPull = 0.3f;
    UprightEmitter(root, "Fireball", d, {0, 0, 0.3f * kLift});
}

// The shock: a flat ring running out along the ground and slowing as it spreads.
void Ring(Transform& root, const BlastLook& look) {
    ParticleSystemDefinition d = Burst(look.ringCount, 0.45f, 19.0f * look.scale, 0.38f * look.scale,
                                       look.ring, look.ring.WithAlpha(0), 90, 2.8f, look.seed + 3);
    d.colorOverLifetime = {
        {{0, Color::White()}, {0.5f, Color::White().WithAlpha(0.8f)}, {1, Color::White().WithAlpha(0)}}};
    d.minSpreadAngle = 90;
    d.gravityModifier = 0;
    d.drag = 6;  // out to some three metres a unit of scale
    d.additive = true;
    d.cameraPull = 0.6f;
    UprightEmitter(root, "Ring", d, {0, 0, 0.15f * kLift});
}

// Chunks thrown up and out in a heavy arc, tumbling, dark against the flash.
void Debris(Transform& root, const BlastLook& look) {
    ParticleSystemDefinition d = Burst(look.debrisCount, 1.1f, 10.0f * std::sqrt(look.scale), look.debrisSize,
                                       look.debris, look.debris, 55, 1, look.seed + 4);
    d.minSpreadAngle = 12;
    d.gravityModifier = 1.7f;
    d.speedSpread = 0.55f;
    d.sizeSpread = 0.5f;
    d.colorOverLifetime = {{{0, Color::White()}, {0.8f, Color::White()}, {1, Color::White().WithAlpha(0)}}};
    d.sprite = ParticleSprite(look.debrisSprite);
    if (d.sprite) {
        d.startRotationRange = 360;
        d.angularSpeed = 540;
    } else {
        d.additive = true;  // sparks: their own light
        d.startSize = 0.16f;
    }
    UprightEmitter(root, "Debris", d);
}

void Smoke(Transform& root, const BlastLook& look) {
    if (look.smoke <= 0) return;
    ParticleSystemDefinition d = Burst(static_cast<int>(12 * look.smoke), 1.5f, 2.0f * look.scale,
                                       0.9f * look.scale, kSmoke, kSmokeGone, 65, 2.6f, look.seed + 5);
    d.gravityModifier = -0.06f;
    d.drag = 1.2f;
    d.sizeSpread = 0.3f;
    d.cameraPull = 0.3f;
    UprightEmitter(root, "Smoke", d, {0, 0, 0.3f * kLift});
}

void BuildBlast(GameObject& root, const BlastLook& look, float seconds) {
    root.AddComponent<SelfDestruct>({.seconds = seconds});
    Transform& t = root.transform();
    Flash(t, look);
    Smoke(t, look);  // under the fire: drawn first
    Fireball(t, look);
    Ring(t, look);
    Debris(t, look);
    Core(t, look);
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

// The bazooka's: a fireball over a ring of dust, clods of earth.
const Template& ExplosionTemplate() {
    static const Template t(Explosion, [](GameObject& root) { BuildBlast(root, {}, 2.0f); });
    return t;
}

// The grenade's: tighter and sharper, with steel fragments.
const Template& GrenadeBlastTemplate() {
    static const Template t(GrenadeBlast, [](GameObject& root) {
        BuildBlast(root,
                   {.scale = 1.3f,
                    .fire = {1, 0.68f, 0.2f, 1},
                    .ring = {0.48f, 0.48f, 0.46f, 1},
                    .debris = {0.3f, 0.32f, 0.3f, 1},
                    .debrisCount = 20,
                    .debrisSprite = "confetti_triangle",
                    .smoke = 0.8f,
                    .seed = 41},
                   2.0f);
    });
    return t;
}

// The dynamite's: the biggest, deep orange, heaving earth and a heavy cloud.
const Template& BigExplosionTemplate() {
    static const Template t(BigExplosion, [](GameObject& root) {
        BuildBlast(root,
                   {.scale = 1.7f,
                    .coreEnd = {1, 0.3f, 0.05f, 0},
                    .fire = {1, 0.42f, 0.1f, 1},
                    .debris = {0.36f, 0.24f, 0.15f, 1},
                    .debrisCount = 24,
                    .smoke = 1.6f,
                    .seed = 51},
                   2.2f);
    });
    return t;
}

// The blade's strike: a cold white cut, a thin fast ring, sparks for debris, no fire.
const Template& SparkTemplate() {
    static const Template t(Spark, [](GameObject& root) {
        BuildBlast(root,
                   {.scale = 0.6f,
                    .core = {0.9f, 0.97f, 1, 1},
                    .coreEnd = {0.45f, 0.75f, 1, 0},
                    .flash = {0.85f, 0.95f, 1, 0.6f},
                    .fire = {0, 0, 0, 0},
                    .ring = {0.4f, 0.55f, 0.8f, 1},
                    .debris = {1, 0.85f, 0.5f, 1},
                    .debrisCount = 12,
                    .debrisSprite = nullptr,
                    .smoke = 0,
                    .seed = 21},
                   1.2f);
    });
    return t;
}

// Each of the bat's many small hits: four every fifth of a second, also while the bat still
// flies by the camera, so no glare and no smoke: a small white knock, a puff ring, wood chips.
const Template& BatHitTemplate() {
    static const Template t(BatHit, [](GameObject& root) {
        root.AddComponent<SelfDestruct>({.seconds = 1.2f});
        const BlastLook knock{.scale = 0.45f,
                              .core = {1, 1, 0.9f, 1},
                              .coreEnd = {1, 0.8f, 0.5f, 0},
                              .ring = {0.6f, 0.55f, 0.45f, 1},
                              .debris = {0.62f, 0.42f, 0.22f, 1},
                              .coreCount = 3,
                              .ringCount = 24,
                              .debrisCount = 4,
                              .coreSize = 2.6f,
                              .debrisSize = 0.14f,
                              .debrisSprite = "confetti_strip",
                              .seed = 23};
        Ring(root.transform(), knock);
        Debris(root.transform(), knock);
        Core(root.transform(), knock);
    });
    return t;
}

// The bottle's burst, then the fire that burns on and spreads.
const Template& FireTemplate() {
    static const Template t(Fire, [](GameObject& root) {
        root.AddComponent<MolotovFire>({.smallFire = &SmallFireTemplate()});
        // The burst: a flare, a ring of flame and glass.
        const BlastLook burst{.scale = 0.9f,
                              .coreEnd = {1, 0.4f, 0.05f, 0},
                              .fire = {0, 0, 0, 0},
                              .ring = {0.8f, 0.42f, 0.1f, 1},
                              .debris = {0.55f, 0.85f, 0.55f, 0.9f},
                              .debrisCount = 12,
                              .debrisSprite = "confetti_triangle",
                              .smoke = 0,
                              .seed = 61};
        Flash(root.transform(), burst);
        Ring(root.transform(), burst);
        Debris(root.transform(), burst);
        Core(root.transform(), burst);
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
