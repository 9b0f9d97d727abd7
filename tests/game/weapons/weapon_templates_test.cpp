// The effect templates end by themselves, so a long fight leaves nothing behind; the fire
// lights small fires that end too.
#include "game/weapons/templates/weapon_templates.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/render/effects.h"
#include "support/engine_fixture.h"

namespace {

using WeaponTemplatesTest = EngineTest;

// Null slots and objects already marked for destruction are both left out, so the number can be
// compared before and after an effect.
size_t LiveObjects(Engine& engine) {
    size_t count = 0;
    for (const auto& object : engine.Objects()) count += object && !object->IsDestroying();
    return count;
}

}  // namespace

TEST_F(WeaponTemplatesTest, EveryEffectEndsOnItsOwnAndTheFireOutlivesTheBlasts) {
    const struct {
        const Template& effect;
        double gone;  // scaled seconds by which it has ended
    } effects[] = {
        {WeaponTemplates::ExplosionTemplate(), 2.25},    {WeaponTemplates::GrenadeBlastTemplate(), 2.25},
        {WeaponTemplates::BigExplosionTemplate(), 2.45}, {WeaponTemplates::SparkTemplate(), 1.45},
        {WeaponTemplates::BatHitTemplate(), 1.45},       {WeaponTemplates::FireTemplate(), 13.5}};
    for (const auto& e : effects) {
        SCOPED_TRACE(e.effect.Name());
        const size_t before = LiveObjects(engine);
        ObjectPtr<GameObject> made = &Instantiate(e.effect, Vector3{0, 0, 0}, Quaternions::Euler(90, 0, 0));
        engine.Step(kFrame);
        EXPECT_FALSE(made->GetComponentsInChildren<ParticleSystem>().empty());
        engine.RunFor(e.gone, kFrame);
        EXPECT_FALSE(made);
        EXPECT_EQ(LiveObjects(engine), before);
    }
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

// Each kind's blast, made as a weapon's explosion makes it (pitched 90 degrees): a white-hot
// core, a shock ring that runs flat along the ground, debris thrown up and out that falls
// back, and (but for the bat's many small knocks) a glare gone within a sixth of a second.
TEST_F(WeaponTemplatesTest, EachKindsBlastHasItsCoreRingDebrisAndFlash) {
    const struct {
        const Template& blast;
        bool flash;
    } kinds[] = {
        {WeaponTemplates::ExplosionTemplate(), true},    {WeaponTemplates::GrenadeBlastTemplate(), true},
        {WeaponTemplates::BigExplosionTemplate(), true}, {WeaponTemplates::SparkTemplate(), true},
        {WeaponTemplates::FireTemplate(), true},         {WeaponTemplates::BatHitTemplate(), false}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.blast.Name());
        const Vector3 at{3, 0, -2};
        GameObject& blast = Instantiate(kind.blast, at, Quaternions::Euler(90, 0, 0));
        engine.Step(kFrame);
        const auto part = [&](const char* name) -> ParticleSystem* {
            Transform* t = blast.transform().Find(name);
            return t ? t->gameObject().GetComponent<ParticleSystem>() : nullptr;
        };
        ParticleSystem *core = part("Core"), *ring = part("Ring"), *debris = part("Debris"),
                       *flash = part("Flash");
        ASSERT_TRUE(core && ring && debris);
        ASSERT_EQ(flash != nullptr, kind.flash);

        EXPECT_TRUE(core->Settings().additive);
        for (const Particle& p : core->Particles())
            EXPECT_GT(std::min({p.color.r, p.color.g, p.color.b}), 0.75f);
        if (flash) {
            EXPECT_TRUE(flash->Settings().additive);
            EXPECT_LE(flash->Settings().startLifetime, 1.0f / 6);
        }
        // The ring: flat, outwards, all the way round.
        ASSERT_GE(ring->ParticleCount(), 12u);
        int quadrants = 0;
        for (const Particle& p : ring->Particles()) {
            EXPECT_NEAR(p.velocity.y, 0, 1e-3f);
            quadrants |= 1 << ((p.velocity.x > 0 ? 1 : 0) + (p.velocity.z > 0 ? 2 : 0));
        }
        EXPECT_EQ(quadrants, 0b1111);
        // Debris: up and out, then down again.
        for (const Particle& p : debris->Particles()) {
            EXPECT_GT(p.velocity.y, 0);
            EXPECT_GT(glm::length(Vector3{p.velocity.x, 0, p.velocity.z}), 0);
        }
        engine.RunFor(0.15, kFrame);
        for (const Particle& p : ring->Particles()) {
            EXPECT_GT(glm::length(Vector3{p.position.x - at.x, 0, p.position.z - at.z}), 0.4f);
            EXPECT_LT(p.position.y, 0.5f) << "along the ground";
        }
        engine.RunFor(0.3, kFrame);
        int falling = 0;
        for (const Particle& p : debris->Particles()) falling += p.velocity.y < 0;
        EXPECT_GT(falling, 0);
        if (flash) {
            EXPECT_EQ(flash->ParticleCount(), 0u);
        }
        Destroy(blast);
        engine.Step(kFrame);
    }
}
