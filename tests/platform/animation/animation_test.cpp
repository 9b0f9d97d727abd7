// Animator parameters, triggers, transitions, controller swaps and root motion.
#include <gtest/gtest.h>

#include "platform/animation/animation.h"
#include "support/engine_fixture.h"

namespace {

using Kind = AnimatorCondition::Kind;

// `walk` is a velocity: the root is at walk * t, so {0, 0, 2} over a one-second clip covers 2
// units. It is captured by value because the clip outlives this call. Without a walk, rootPosition
// stays unset.
ClipPtr Clip(std::string name, float length, bool loop, Vector3 walk = {}) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->loop = loop;
    if (walk != Vector3{}) clip->rootPosition = [walk](float t) { return walk * t; };
    return clip;
}

// Idle variations chosen by "NextAnim"; "StandUp" plays a one-second recovery, then idles again.
ControllerPtr Controller(std::string name = "Idle") {
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    c->parameters = {{"NextAnim", AnimatorParameterType::Int, 0},
                     {"StandUp", AnimatorParameterType::Trigger, 0}};
    // No entry state is named here; the tests expect a fresh animator to begin in Idle0, the first
    // in the list.
    c->states = {{"Idle0", Clip("idle0", 1, true)},
                 {"Idle1", Clip("idle1", 1, true)},
                 {"Idle2", Clip("idle2", 1, true)},
                 {"StandUp", Clip("standUp", 1, false)}};
    // Six transitions, one for each ordered pair of different idles. Leaving out i == j keeps an
    // idle from restarting itself while NextAnim still holds its number.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != j)
                c->transitions.push_back({"Idle" + std::to_string(i),
                                          "Idle" + std::to_string(j),
                                          {{"NextAnim", Kind::Equals, j}}});
    // The empty source name stands for any state, so one transition serves all the idles.
    c->transitions.push_back({"", "StandUp", {{"StandUp", Kind::Trigger}}});
    // The final true makes the transition wait for the end of the clip. NextAnim already matches
    // one of these while StandUp plays, so without it the recovery would be cut short at once.
    for (int j = 0; j < 3; ++j)
        c->transitions.push_back(
            {"StandUp", "Idle" + std::to_string(j), {{"NextAnim", Kind::Equals, j}}, true});
    return c;
}

class AnimatorTest : public EngineTest {
protected:
    Animator& animator = GameObject::Create("Figure").AddComponent<Animator>({.controller = Controller()});
};

}  // namespace

TEST_F(AnimatorTest, IntParameterChoosesTheNextState) {
    EXPECT_EQ(animator.CurrentState(), "Idle0");
    EXPECT_EQ(animator.GetInteger("NextAnim"), 0) << "the controller's default";
    // A parameter can be addressed by hash or by name; both reach the same value.
    animator.SetInteger(Animator::StringToHash("NextAnim"), 2);
    engine.Step(kFrame);
    EXPECT_EQ(animator.CurrentState(), "Idle2");
    animator.SetInteger("NextAnim", 1);
    engine.Step(kFrame);
    EXPECT_EQ(animator.CurrentState(), "Idle1");
    EXPECT_EQ(animator.GetInteger("NextAnim"), 1);
}

TEST_F(AnimatorTest, TriggerIsUsedOnceAndTheRecoveryReturnsToIdleAtItsEnd) {
    animator.SetInteger("NextAnim", 0);
    animator.SetTrigger("StandUp");
    EXPECT_TRUE(animator.GetTrigger("StandUp"));
    engine.Step(kFrame);
    EXPECT_EQ(animator.CurrentState(), "StandUp");
    EXPECT_FALSE(animator.GetTrigger("StandUp")) << "consumed by the transition";
    engine.RunFrames(6, kFrame);  // 0.875 s into a 1 s clip
    EXPECT_EQ(animator.CurrentState(), "StandUp");
    // The frame that entered StandUp counts too: seven frames of 0.125 s make 0.875 s, and these
    // two bring the total to 1.125 s, past the end of the clip.
    engine.RunFrames(2, kFrame);
    EXPECT_EQ(animator.CurrentState(), "Idle0");
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsAndKeepsItsTrigger) {
    animator.SetEnabled(false);
    animator.SetTrigger("StandUp");
    // Half a second passes without the controller being evaluated, so the trigger stays pending
    // and is used in the first frame after enabling.
    engine.RunFrames(4, kFrame);
    EXPECT_EQ(animator.CurrentState(), "Idle0");
    EXPECT_TRUE(animator.GetTrigger("StandUp"));
    animator.SetEnabled(true);
    engine.Step(kFrame);
    EXPECT_EQ(animator.CurrentState(), "StandUp");
}

TEST_F(AnimatorTest, SwappedControllerStartsAtItsEntryAndKeepsParameters) {
    animator.SetInteger("NextAnim", 2);
    engine.Step(kFrame);
    const ControllerPtr recovery = Controller("Recovery");
    // The swap takes effect at once, without a frame in between. NextAnim is still 2, so the next
    // step leaves the entry state for Idle2.
    animator.SetController(recovery);
    EXPECT_EQ(animator.CurrentState(), "Idle0");
    EXPECT_EQ(animator.GetInteger("NextAnim"), 2);
    engine.Step(kFrame);
    EXPECT_EQ(animator.CurrentState(), "Idle2");
    animator.SetController(recovery);  // the same one again: no restart
    EXPECT_EQ(animator.CurrentState(), "Idle2");
}

TEST_F(AnimatorTest, UnknownParameterIsAWarning) {
    // The value is stored despite the warning and can be read back.
    animator.SetInteger("Speed", 3);
    EXPECT_TRUE(log.Contains(LogType::Warning, "does not exist"));
    EXPECT_EQ(animator.GetInteger("Speed"), 3);
}

namespace {
// Sums the whole delta of every frame and leaves the transform alone, so the object stays where it
// is while `moved` grows.
struct HalfStride : Behaviour, RootMotionReceiver {
    Vector3 moved{0, 0, 0};
    void OnAnimatorMove(Animator& a) override { moved += a.DeltaPosition(); }
};
}  // namespace

TEST_F(EngineTest, RootMotionGoesToTheReceiverOrMovesTheRoot) {
    auto walker = std::make_shared<AnimatorController>();
    walker->parameters = {};
    walker->states = {{"Walk", Clip("walk", 1, true, {0, 0, 2})}};
    auto& plain = GameObject::Create("Plain");
    // A quarter turn about y points the local +z at world +x, so the clip's walk along z must show
    // up in x.
    plain.transform().SetRotation(Quaternions::Euler(0, 90, 0));
    plain.AddComponent<Animator>({.controller = walker});
    auto& custom = GameObject::Create("Custom");
    custom.AddComponent<Animator>({.controller = walker});
    auto& receiver = custom.AddComponent<HalfStride>();

    // At 2 units per second, 1.5 s gives 3 units. Simply subtracting successive clip positions
    // would give 1, the position at 0.5 s in the second loop, so the step across the wrap has to
    // be carried over.
    engine.RunFrames(12, kFrame);  // 1.5 s: across the loop
    EXPECT_NEAR(plain.transform().Position().x, 3.0f, 1e-4f) << "forward of a root turned to +x";
    EXPECT_NEAR(receiver.moved.z, 3.0f, 1e-4f);
    EXPECT_EQ(custom.transform().Position(), Vectors::Zero) << "the receiver decides";
}
