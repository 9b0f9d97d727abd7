// The idle cycle: a new "NextAnim" below the limit every 4 seconds of game time, none while
// the time scale is 0, and none after the component was disabled.
#include "game/characters/animation_controller.h"

#include <gtest/gtest.h>

#include <set>

#include "support/engine_fixture.h"
#include "toolkit/utils/random.h"

namespace {

// Steps a figure with a single animator parameter through game time and watches when "NextAnim" is
// drawn again. A draw may repeat the previous value, so comparing draws would prove nothing.
// Mark() therefore overwrites the parameter with 99, which lies outside the drawable 0 to 2, and
// any other value seen later means a draw took place.
constexpr int kUnset = 99;

class AnimationControllerTest : public EngineTest {
protected:
    void SetUp() override {
        // A fixed seed repeats the same draws on every run.
        Random::SetSeed(3);
        auto controller = std::make_shared<AnimatorController>();
        controller->parameters = {{"NextAnim", AnimatorParameterType::Int, 0}};
        figure.AddComponent<Animator>({.controller = controller});
        cycle = &figure.AddComponent<AnimationController>({.animationIndexLimit = 3});
        animator = figure.GetComponent<Animator>();
    }
    int NextAnim() const { return animator->GetInteger("NextAnim"); }
    void Mark() { animator->SetInteger("NextAnim", kUnset); }

    GameObject& figure = GameObject::Create("Figure");
    AnimationController* cycle = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimationControllerTest, DrawsBelowTheLimitAtOnceThenEveryFourSeconds) {
    engine.Step(kFrame);  // the first draw, at once
    std::set<int> drawn{NextAnim()};
    // Moves the checks off the draw times: marked 0.25 s after a draw, the value is read at 3.75 s
    // and again at 4.25 s, on either side of the 4 s limit.
    engine.RunFor(0.25, kFrame);
    for (int cycleIndex = 0; cycleIndex < 40; ++cycleIndex) {
        Mark();  // a quarter second after a draw
        engine.RunFor(3.5, kFrame);
        EXPECT_EQ(NextAnim(), kUnset) << "changed before four seconds, cycle " << cycleIndex;
        engine.RunFor(0.5, kFrame);
        EXPECT_NE(NextAnim(), kUnset) << "no change at four seconds, cycle " << cycleIndex;
        drawn.insert(NextAnim());
    }
    // The limit of 3 is itself never drawn.
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2}));
}

TEST_F(AnimationControllerTest, StandsStillWhileTimeIsStopped) {
    engine.Step(kFrame);
    Time::SetTimeScale(0);
    Mark();
    // Three full cycles' worth of frames, so a timer running on real time would be caught.
    engine.RunFor(12, kFrame);
    EXPECT_EQ(NextAnim(), kUnset);
    Time::SetTimeScale(1);
    engine.RunFor(4, kFrame);
    EXPECT_NE(NextAnim(), kUnset);
}

TEST_F(AnimationControllerTest, DisablingStopsTheCycleForGood) {
    engine.Step(kFrame);
    cycle->SetEnabled(false);
    Mark();
    engine.RunFor(8, kFrame);
    EXPECT_EQ(NextAnim(), kUnset);
    cycle->SetEnabled(true);
    // Enabling the component again does not restart the cycle, even over two full periods.
    engine.RunFor(8, kFrame);
    EXPECT_EQ(NextAnim(), kUnset);
}

}  // namespace
