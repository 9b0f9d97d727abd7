// The effect templates end by themselves, so a long fight leaves nothing behind; the fire
// lights small fires that end too.
#include "game/weapons/templates/weapon_templates.h"

#include <gtest/gtest.h>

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
    } effects[] = {{WeaponTemplates::ExplosionTemplate(), 2.25},
                   {WeaponTemplates::BigExplosionTemplate(), 2.25},
                   {WeaponTemplates::SparkTemplate(), 1.25},
                   {WeaponTemplates::BatHitTemplate(), 0.75},
                   {WeaponTemplates::FireTemplate(), 13.5}};
    for (const auto& e : effects) {
        SCOPED_TRACE(e.effect.Name());
        // Taken anew for each effect, so nothing carries over from the one before.
        const size_t before = LiveObjects(engine);
        // The ObjectPtr reads as false once its object is destroyed, which the check below relies
        // on; a plain reference would dangle by then.
        ObjectPtr<GameObject> made = &Instantiate(e.effect, Vector3{0, 0, 0}, Quaternions::Euler(90, 0, 0));
        engine.Step(kFrame);
        EXPECT_FALSE(made->GetComponentsInChildren<ParticleSystem>().empty());
        engine.RunFor(e.gone, kFrame);
        EXPECT_FALSE(made);
        // The empty handle only proves that the root has gone. The count also catches objects an
        // effect made outside its own hierarchy, such as small fires still burning.
        EXPECT_EQ(LiveObjects(engine), before);
    }
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(WeaponTemplatesTest, ABlastSendsItsFlashUpwardsWhenMadeAsWeaponsMakeIt) {
    GameObject& blast =
        Instantiate(WeaponTemplates::ExplosionTemplate(), Vector3{0, 0, 0}, Quaternions::Euler(90, 0, 0));
    // Particles are looked at after one frame, while the blast is young.
    engine.Step(kFrame);
    for (ParticleSystem* system : blast.GetComponentsInChildren<ParticleSystem>())
        for (const Particle& p : system->Particles())
            EXPECT_GT(p.velocity.y, 0) << system->gameObject().Name();
}
