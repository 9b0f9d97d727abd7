// A character's life on the field: standing, hit (trail, ragdoll, rest watching armed half a
// second later), resting (stands up under its ragdoll) and out (reported once, dead material
// on every slot, limp, grey trail).
#include "game/characters/char_controller.h"

#include <gtest/gtest.h>

#include "game/support/crowd_fixture.h"
#include "platform/animation/animation.h"

namespace {

class CharControllerTest : public CrowdTest {};

TEST_F(CharControllerTest, StandsAnimatedWithItsTrailHiddenAndItsSpineWatched) {
    CharController& person = Spawn({1, 0, 2});
    engine.Step(kStep);
    ASSERT_NE(person.SpineBehaviour(), nullptr);
    EXPECT_EQ(&person.SpineBehaviour()->transform(), person.CharSpine.Get());
    EXPECT_FALSE(person.Trail()->Enabled());
    EXPECT_TRUE(AllKinematic(person, true));
    EXPECT_TRUE(person.GetComponent<Animator>()->Enabled());
    EXPECT_EQ(person.StartPosition(), (Vector3{1, 0, 2}));
}

TEST_F(CharControllerTest, OutIsReportedOnceWithDeadMaterialOnEverySlotALimpBodyAndAGreyTrail) {
    CharController& person = Spawn();
    person.SetFieldRadius(FieldShape::Circle, 3, nullptr);
    int outs = 0, rests = 0;
    person.CharOutOfField.Subscribe([&](CharController* c) {
        EXPECT_EQ(c, &person);
        ++outs;
    });
    person.SpineBehaviour()->FallStopped.Subscribe([&] { ++rests; });
    const size_t slots = person.BodyRenderer()->Materials().size();
    engine.Step(kStep);
    EXPECT_EQ(outs, 0);

    person.transform().SetPosition({3.5f, 0, 0});
    engine.Step(kStep);
    EXPECT_EQ(outs, 1);
    ASSERT_EQ(person.BodyRenderer()->Materials().size(), slots);
    for (const MaterialPtr& m : person.BodyRenderer()->Materials())
        EXPECT_EQ(m, CharacterTemplate::DeadMaterial());
    EXPECT_TRUE(AllKinematic(person, false));
    EXPECT_FALSE(person.GetComponent<Animator>()->Enabled());
    EXPECT_EQ(person.Trail()->StartColor(), CharController::kOutTrailColor);
    EXPECT_EQ(person.Trail()->EndColor(), CharController::kOutTrailColor);
    EXPECT_FALSE(person.Trail()->Enabled());  // stays as it was

    // Later hits still push it; nothing more is reported.
    person.OnHit(Weapon(50, 3), {3, 0, 0});
    engine.RunFor(3, kStep);
    EXPECT_EQ(outs, 1);
    EXPECT_EQ(rests, 0);
}

// Without gravity the hit ragdoll hangs still where it was: it is resting from the start, but
// only reported once the half second has armed the watch.
TEST_F(CharControllerTest, RestIsReportedOnlyOnceArmedHalfASecondAfterTheHit) {
    Physics::Configure({.gravity = {0, 0, 0}});
    CharController& person = Spawn();
    person.SetFieldRadius(FieldShape::Circle, 8, nullptr);
    engine.Step(kStep);
    int rests = 0;
    double restedAt = -1;
    person.SpineBehaviour()->FallStopped.Subscribe([&] {
        ++rests;
        restedAt = Time::UnscaledTime();
    });
    const double hitAt = Time::UnscaledTime();
    person.OnHit(Weapon(0, 3), {0, 0, 0});
    EXPECT_TRUE(person.Trail()->Enabled());
    engine.RunFor(0.45, kStep);
    EXPECT_EQ(rests, 0);
    EXPECT_FALSE(person.SpineBehaviour()->OnTheMove);
    engine.RunFor(0.1, kStep);
    EXPECT_EQ(rests, 1);
    EXPECT_NEAR(restedAt - hitAt, 0.5, 1.5 * kStep);
    // Rest turns it back into a standing figure at the height it started, under its spine.
    EXPECT_FALSE(person.Trail()->Enabled());
    EXPECT_TRUE(AllKinematic(person, true));
    EXPECT_TRUE(person.GetComponent<Animator>()->Enabled());
    engine.RunFor(1, kStep);
    EXPECT_EQ(rests, 1);
}

TEST_F(CharControllerTest, ADisabledCharacterHearsNoMoreFromItsSpine) {
    CharController& person = Spawn();
    person.SetFieldRadius(FieldShape::Circle, 3, nullptr);
    int outs = 0;
    person.CharOutOfField.Subscribe([&](CharController*) { ++outs; });
    engine.Step(kStep);
    person.SetEnabled(false);
    person.transform().SetPosition({5, 0, 0});
    engine.RunFrames(3, kStep);
    EXPECT_EQ(outs, 0);
    EXPECT_FALSE(person.SpineBehaviour()->IsInField());
    EXPECT_FALSE(person.SpineBehaviour()->SpineOutOfField.HasListeners());
}

TEST_F(CharControllerTest, CrowdLooksDifferInColourAndSizeButRepeatForTheSameSeed) {
    int differentShirts = 0;
    float smallest = 2, largest = 0;
    for (int i = 0; i < 20; ++i) {
        const CharacterLook a = CharacterTemplate::CrowdLook(i, 5);
        const CharacterLook b = CharacterTemplate::CrowdLook(i, 5);
        EXPECT_EQ(a.shirt, b.shirt);
        EXPECT_EQ(a.size, b.size);
        if (!(a.shirt == CharacterTemplate::CrowdLook(i + 1, 5).shirt)) ++differentShirts;
        smallest = std::min(smallest, a.size);
        largest = std::max(largest, a.size);
    }
    EXPECT_GE(differentShirts, 12);
    EXPECT_GE(smallest, 0.9f);
    EXPECT_LE(largest, 1.1f);
    EXPECT_GT(largest - smallest, 0.1f);
}

}  // namespace
