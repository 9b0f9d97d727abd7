// The projectiles' helpers on the manual clock: the spin and its real-time end, the curve-driven
// scale, the end of an object once its tweens are over, and the molotov's spreading fire.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/weapons/helpers/go_scaler.h"
#include "game/weapons/helpers/molotov_fire.h"
#include "game/weapons/helpers/self_destruct.h"
#include "game/weapons/helpers/trail_rotator.h"
#include "platform/animation/tween.h"
#include "support/engine_fixture.h"
#include "toolkit/utils/random.h"

namespace {

using WeaponHelpersTest = EngineTest;

// Degrees turned about the object's right axis since identity.
float PitchOf(const Transform& t) {
    // A positive turn tips forward downwards, hence the minus sign. At 10 degrees forward is about
    // (0, -0.174, 0.985), and atan2(0.174, 0.985) gives 10 back. The result wraps at 180 degrees.
    const Vector3 forward = t.Forward();
    return glm::degrees(std::atan2(-forward.y, forward.z));
}

struct Lit {
    Vector3 position;
    Transform* parent;
    double at;
};
// Shared by the whole file and not emptied by the fixture, so a test that counts fires clears it
// first.
std::vector<Lit> lit;

// Notes where and when a small fire was lit.
class LitRecorder final : public Behaviour {
protected:
    void Awake() override {
        // The position is read in Awake, so a fire that was moved to its place only afterwards
        // would be noted at the wrong spot.
        lit.push_back({transform().Position(), transform().Parent(), Time::TimeSinceStart()});
    }
};

}  // namespace

TEST_F(WeaponHelpersTest, ARollSpinsOnScaledTimeAndEndsAfterItsTimerOfRealTime) {
    GameObject& grenade = GameObject::Create("Grenade");
    auto& rotator = grenade.AddComponent<TrailRotator>({.timer = 0.5f, .rotatorSpeed = 80});
    engine.Step(kFrame);
    rotator.SetCanRoll(true);
    engine.Step(kFrame);
    // 80 degrees a second over one kFrame of an eighth of a second makes 10.
    EXPECT_NEAR(PitchOf(grenade.transform()), 10, 1e-3);

    Time::SetTimeScale(0);  // the spin stops with the game, its end does not wait for it
    // With the frame above, 0.375 real seconds have passed, short of the 0.5 timer. The next run
    // brings it to 0.625.
    engine.RunFor(0.25, kFrame);
    EXPECT_NEAR(PitchOf(grenade.transform()), 10, 1e-3);
    EXPECT_TRUE(rotator.CanRoll());
    engine.RunFor(0.25, kFrame);
    EXPECT_FALSE(rotator.CanRoll());
    // With time moving again, an unchanged angle shows that the roll has really ended and was not
    // merely held by the stopped clock.
    Time::SetTimeScale(1);
    engine.RunFor(0.5, kFrame);
    EXPECT_NEAR(PitchOf(grenade.transform()), 10, 1e-3);
}

TEST_F(WeaponHelpersTest, TheFirstScheduledEndStopsARollStartedTwice) {
    GameObject& bottle = GameObject::Create("Bottle");
    auto& rotator = bottle.AddComponent<TrailRotator>({.timer = 0.5f});
    rotator.SetCanRoll(true);
    engine.RunFor(0.25, kFrame);
    rotator.SetCanRoll(true);
    // Now 0.625 seconds after the first start but only 0.375 after the second. Had the second call
    // restarted the timer, the roll would last until 0.75.
    engine.RunFor(0.375, kFrame);
    EXPECT_FALSE(rotator.CanRoll());
}

TEST_F(WeaponHelpersTest, ARollWhoseProjectileIsGoneEndsQuietly) {
    GameObject& bottle = GameObject::Create("Bottle");
    bottle.AddComponent<TrailRotator>({.timer = 0.5f}).SetCanRoll(true);
    // The end of the roll is still pending when its object goes. The run below takes the clock
    // well past it, and nothing may be logged as an error.
    Destroy(bottle);
    engine.RunFor(1.0, kFrame);
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(WeaponHelpersTest, AScalerFollowsItsCurveFromEachEnableOverAScaleTween) {
    GameObject& stick = GameObject::Create("Stick");
    auto& scaler = stick.AddComponent<GOScaler>({.curve = AnimationCurve::Linear(0, 1, 1, 3)});
    scaler.SetEnabled(false);
    stick.transform().DOScale(10.0f, 2.0f);
    engine.RunFor(0.5, kFrame);
    // The curve never rises above 3, so only the tween can have brought the scale here while the
    // scaler was off.
    EXPECT_GT(stick.transform().LocalScale().x, 3);

    scaler.SetEnabled(true);
    engine.RunFor(0.5, kFrame);
    // The curve gives 1 + 2t, which is 2 at half a second. The tween is still running, so the
    // scaler's value has to win over it in each frame.
    EXPECT_NEAR(stick.transform().LocalScale().x, 2.0f, 1e-4);
    EXPECT_EQ(stick.transform().LocalScale().y, stick.transform().LocalScale().x);
    scaler.SetEnabled(false);
    scaler.SetEnabled(true);
    engine.Step(kFrame);
    // One frame after being enabled again the curve reads 1 + 2 * 0.125 = 1.25. Had the earlier
    // time been kept, it would read 2.25.
    EXPECT_NEAR(stick.transform().LocalScale().x, 1.25f, 1e-4);
}

TEST_F(WeaponHelpersTest, AnObjectEndsInTheFrameItsTweensCompleteAfterTheirCompletion) {
    GameObject& missile = GameObject::Create("Missile");
    missile.AddComponent<SelfDestruct>({.afterTweens = true});
    ObjectPtr<GameObject> handle(missile);
    bool arrived = false;
    missile.transform().DOMove({0, 0, 3}, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
        arrived = true;
        // The completion callback must still find the object alive; its end comes later in the
        // same frame.
        EXPECT_TRUE(handle);
    });
    // Three frames of an eighth leave one to go, so the next step completes the half-second tween.
    engine.RunFor(0.375, kFrame);
    EXPECT_TRUE(handle);
    engine.Step(kFrame);
    EXPECT_TRUE(arrived);
    EXPECT_FALSE(handle);
}

TEST_F(WeaponHelpersTest, AnEffectEndsAfterItsSecondsOfScaledTime) {
    GameObject& blast = GameObject::Create("Blast");
    blast.AddComponent<SelfDestruct>({.seconds = 1.0f});
    ObjectPtr<GameObject> handle(blast);
    // 0.875 seconds is within the one-second life, and the 0.25 that follow take it to 1.125.
    engine.RunFor(0.875, kFrame);
    EXPECT_TRUE(handle);
    engine.RunFor(0.25, kFrame);
    EXPECT_FALSE(handle);
}

TEST_F(WeaponHelpersTest, TheFireBurnsTenSecondsAndLightsSmallFiresOneToTwoUnitsAway) {
    // A fixed seed makes the draws repeatable, so the count checked below does not vary from run
    // to run.
    Random::SetSeed(7);
    lit.clear();
    // The fire keeps a pointer to this template, so it is declared here to outlast every frame the
    // test runs.
    const Template smallFire("SmallFire", [](GameObject& root) { root.AddComponent<LitRecorder>(); });
    GameObject& level = GameObject::Create("Level");
    GameObject& fire = GameObject::Create("Fire", &level.transform());
    fire.transform().SetPosition({2, 0.5f, -3});
    fire.AddComponent<MolotovFire>({.smallFire = &smallFire});
    ObjectPtr<GameObject> handle(fire);

    engine.RunFor(9.875, kFrame);
    EXPECT_TRUE(handle);
    engine.RunFor(0.25, kFrame);
    EXPECT_FALSE(handle);
    // The count is taken once the fire is gone; three more seconds must not add to it.
    const size_t litInLife = lit.size();
    engine.RunFor(3, kFrame);
    EXPECT_EQ(lit.size(), litInLife);

    // 20 draws at one in four: a handful, never every draw.
    EXPECT_GE(lit.size(), 1u);
    EXPECT_LT(lit.size(), 20u);
    for (const Lit& l : lit) {
        // The fire stands at x = 2, z = -3, so these differences are the flat offset from it.
        // Height is checked separately.
        const float distance = glm::length(Vector2{l.position.x - 2, l.position.z + 3});
        EXPECT_GE(distance, 1.0f - 1e-4f);
        EXPECT_LE(distance, 2.0f + 1e-4f);
        EXPECT_FLOAT_EQ(l.position.y, 0.5f);
        EXPECT_EQ(l.parent, &level.transform());
        // Draws come every half second of scaled time.
        EXPECT_NEAR(std::fmod(l.at - lit.front().at + 1e-6, 0.5), 0.0, 1e-5);
    }
}
