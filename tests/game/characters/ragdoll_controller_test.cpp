// The ragdoll switch on the game's character: "NextAnim" and "StandUp", the delayed push on
// every bone, the tails' fade-in, and the root motion at its strengths.
#include "game/characters/ragdoll_controller.h"

#include <gtest/gtest.h>

#include <set>

#include "game/characters/character_animations.h"
#include "game/support/crowd_fixture.h"
#include "platform/animation/animation.h"
#include "platform/animation/tail_bone.h"

namespace {

class RagdollTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        Physics::Configure({.gravity = {0, 0, 0}});  // bodies stay where the push leaves them
    }
    static Animator& AnimatorOf(CharController& c) { return *c.GetComponent<Animator>(); }
};

TEST_F(RagdollTest, ResetDrawsARecoveryFromOneToBelowTheLastIndex) {
    CharController& person = Spawn();
    engine.Step(kStep);
    std::set<int> drawn;
    for (int i = 0; i < 300; ++i) {
        person.Ragdoll()->ResetRagdoll();
        drawn.insert(AnimatorOf(person).GetInteger(RagdollController::NextAnimHash()));
    }
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3}));
}

TEST_F(RagdollTest, StandUpIsTriggeredOnlyByAHitAfterARecovery) {
    CharController& person = Spawn();
    engine.Step(kStep);
    Animator& animator = AnimatorOf(person);
    RagdollController& ragdoll = *person.Ragdoll();
    EXPECT_EQ(animator.Controller(), CharacterAnimations::IdleController());

    animator.SetInteger(RagdollController::NextAnimHash(), 0);
    ragdoll.ActivateRagDollWithHit(Weapon(10, 3), {1, 0, 0});
    EXPECT_FALSE(animator.GetTrigger(RagdollController::StandUpHash()));
    EXPECT_EQ(animator.Controller(), CharacterAnimations::RecoveryController());
    EXPECT_FALSE(animator.Enabled());
    EXPECT_TRUE(AllKinematic(person, false));

    ragdoll.ResetRagdoll();
    EXPECT_TRUE(animator.Enabled());
    EXPECT_TRUE(AllKinematic(person, true));
    engine.Step(kStep);  // the recovery starts: lying, then the stand-up "NextAnim" names
    EXPECT_EQ(animator.CurrentState().rfind("StandUp", 0), 0u) << animator.CurrentState();

    ragdoll.ActivateRagDollWithHit(Weapon(10, 3), {1, 0, 0});
    EXPECT_TRUE(animator.GetTrigger(RagdollController::StandUpHash()));
    EXPECT_EQ(animator.Controller(), CharacterAnimations::RecoveryController());
    ragdoll.ResetRagdoll();
    engine.Step(kStep);  // the trigger takes the figure back to lying first
    EXPECT_EQ(animator.CurrentState(), CharacterAnimations::kLying);
    EXPECT_FALSE(animator.GetTrigger(RagdollController::StandUpHash()));
    engine.Step(kStep);
    EXPECT_EQ(animator.CurrentState().rfind("StandUp", 0), 0u) << animator.CurrentState();
}

// Bones far from the centre are pushed too; the falloff within the radius is the physics'.
TEST_F(RagdollTest, EveryBoneIsPushedAwayTwoHundredthsOfASecondAfterTheHit) {
    CharController& person = Spawn();
    engine.Step(kStep);
    const Vector3 center{-1.0f, 0.0f, 0.0f};
    person.Ragdoll()->ActivateRagDollWithHit(Weapon(200, 10), center);
    engine.Step(0.015);
    for (Rigidbody* body : Bodies(person)) EXPECT_LT(glm::length(body->Velocity()), 1e-4f) << body->Name();
    engine.Step(0.01);  // the push is due now and acts in the next physics step
    engine.Step(0.02);
    const auto bodies = Bodies(person);
    ASSERT_EQ(bodies.size(), kRagdollBoneCount);
    for (Rigidbody* body : bodies) {
        const Vector3 away = body->Position() - center;
        EXPECT_GT(glm::dot(body->Velocity(), away), 0) << body->gameObject().Name();
    }
}

TEST_F(RagdollTest, TailsFadeInToHalfATenthOfASecondAfterTheyComeBack) {
    CharController& person = Spawn();
    engine.Step(kStep);
    const auto tails = person.gameObject().GetComponentsInChildren<TailBoneAnimator>();
    ASSERT_EQ(tails.size(), 2u);
    RagdollController& ragdoll = *person.Ragdoll();

    ragdoll.ToggleTailMotion(false);
    engine.RunFrames(12, kStep);
    for (TailBoneAnimator* t : person.gameObject().GetComponentsInChildren<TailBoneAnimator>(true)) {
        EXPECT_FALSE(t->Enabled());
        EXPECT_EQ(t->BlendAmount(), 0);
    }
    Time::SetTimeScale(0);  // the fade-in runs on real time
    ragdoll.ToggleTailMotion(true);
    for (TailBoneAnimator* t : tails) {
        EXPECT_TRUE(t->Enabled());
        EXPECT_EQ(t->BlendAmount(), 0);
    }
    engine.Step(0.09);
    for (TailBoneAnimator* t : tails) EXPECT_EQ(t->BlendAmount(), 0);
    engine.Step(0.02);
    for (TailBoneAnimator* t : tails) EXPECT_EQ(t->BlendAmount(), RagdollController::kTailAmount);
    Time::SetTimeScale(1);
}

// A clip that moves its root one unit along each axis and turns it 90 degrees a second.
TEST_F(RagdollTest, RootTakesHalfTheHorizontalMotionAllTheVerticalAndTurnsAfterItsRotation) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Drift";
    clip->length = 10;
    clip->loop = false;
    clip->rootPosition = [](float t) { return Vector3{t, t, t}; };
    clip->rootRotation = [](float t) { return Quaternions::AngleAxis(90 * t, Vectors::Up); };
    auto controller = std::make_shared<AnimatorController>();
    controller->parameters = {{"NextAnim", AnimatorParameterType::Int, 0}};
    controller->states = {{"Drift", clip}};

    GameObject& root = GameObject::Create("Figure");
    const Quaternion start = Quaternions::Euler(30, 0, 0);
    root.transform().SetRotation(start);
    root.AddComponent<Animator>({.controller = controller});
    root.AddComponent<RagdollController>();
    engine.Step(0.2);
    const Vector3 d = start * Vector3{0.2f, 0.2f, 0.2f};  // the clip's motion, in the world
    const Vector3 p = root.transform().Position();
    EXPECT_NEAR(p.x, 0.5f * d.x, 1e-5f);
    EXPECT_NEAR(p.y, d.y, 1e-5f);
    EXPECT_NEAR(p.z, 0.5f * d.z, 1e-5f);
    const Quaternion expected = start * Quaternions::AngleAxis(18, Vectors::Up);
    EXPECT_NEAR(std::abs(glm::dot(root.transform().Rotation(), expected)), 1.0f, 1e-5f);
    const Quaternion wrongOrder = Quaternions::AngleAxis(18, Vectors::Up) * start;
    EXPECT_LT(std::abs(glm::dot(root.transform().Rotation(), wrongOrder)), 0.9999f);
}

}  // namespace
