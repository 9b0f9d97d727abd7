// Easing curves, tween timing on both clocks, loops, kills, sequences and tween targets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/animation/animation_curve.h"
#include "platform/animation/easing.h"
#include "platform/animation/tween.h"
#include "support/engine_fixture.h"

namespace {

// `t` is the normalized progress from 0 to 1, not seconds.
struct EaseCase {
    Ease ease;
    float t;
    float expected;  // textbook value
};

TEST(Easing, CurvesMatchTheTextbookFormulas) {
    // Coefficients of the Back curves. InBack is c3 * t^3 - c1 * t^2, and c3 = c1 + 1 makes it
    // reach 1 at t = 1.
    const float c1 = 1.70158f, c3 = c1 + 1;
    const EaseCase cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InSine, 0.5f, 1 - std::cos(0.5f * 3.14159265f / 2)},
        {Ease::OutSine, 0.5f, std::sin(0.5f * 3.14159265f / 2)},
        {Ease::InOutSine, 0.25f, 0.1464466f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.75f, 0.984375f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InCirc, 0.5f, 1 - std::sqrt(0.75f)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InBack, 0.5f, c3 * 0.125f - c1 * 0.25f},
        {Ease::OutBack, 0.5f, 1 + c3 * -0.125f + c1 * 0.25f},
        {Ease::InElastic, 0.5f, -std::pow(2.0f, -5.0f) * std::sin((5 - 10.75f) * 2 * 3.14159265f / 3)},
        {Ease::OutElastic, 0.5f, std::pow(2.0f, -5.0f) * std::sin((5 - 0.75f) * 2 * 3.14159265f / 3) + 1},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::OutBounce, 0.2f, 7.5625f * 0.04f},
        {Ease::InOutBounce, 0.75f, 0.8828125f},
    };
    // The tolerance absorbs float rounding in the sine, square root and power terms.
    for (const auto& c : cases)
        EXPECT_NEAR(Easing::Evaluate(c.ease, c.t), c.expected, 1e-5f)
            << Easing::Name(c.ease) << " at " << c.t;
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    // The cast relies on the Ease values running from 0 without gaps up to kEaseCount - 1.
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease ease = static_cast<Ease>(i);
        // Exact equality matters at the ends: the plain InExpo formula 2^(10t - 10) gives about
        // 0.001 at t = 0, which would leave a tween slightly off its start.
        EXPECT_EQ(Easing::Evaluate(ease, 0.0f), 0.0f) << Easing::Name(ease);
        EXPECT_EQ(Easing::Evaluate(ease, 1.0f), 1.0f) << Easing::Name(ease);
    }
}

TEST(AnimationCurve, HermiteSegmentsMeetTheirKeysAndHoldOutside) {
    const AnimationCurve linear = AnimationCurve::Linear(0, 0, 2, 4);
    EXPECT_FLOAT_EQ(linear.Evaluate(0.5f), 1.0f);
    // Outside the keys the end values hold. Carrying on the slope of 2 would give -2 here and 6 at
    // time 3.
    EXPECT_FLOAT_EQ(linear.Evaluate(-1), 0.0f);
    EXPECT_FLOAT_EQ(linear.Evaluate(3), 4.0f);
    const AnimationCurve smooth = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.5f), 0.5f);
    // With s = 0.25 this is 0.1875 - 0.03125.
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.25f), 0.15625f);  // 3s^2 - 2s^3
    const AnimationCurve hump({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}});
    EXPECT_FLOAT_EQ(hump.Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(hump.Evaluate(1.0f), 0.0f);
}

class TweenTest : public EngineTest {
protected:
    Transform& Thing(const std::string& name = "thing") { return GameObject::Create(name).transform(); }
};

TEST_F(TweenTest, ScaledTweensStandStillAtTimeScaleZeroWhileUnscaledOnesRun) {
    Transform& scaled = Thing("scaled");
    Transform& unscaled = Thing("unscaled");
    scaled.DOMove({4, 0, 0}, 1.0f).SetEase(Ease::Linear);
    unscaled.DOMove({4, 0, 0}, 1.0f).SetEase(Ease::Linear).SetIgnoreTimeScale();
    Time::SetTimeScale(0);
    // The unscaled tween covers a quarter of 4 units while the scaled one has no time to spend.
    // After the scale returns to 1 both advance by one unit, so the unscaled one stays ahead.
    // Steps of 0.25 are exact in binary, which allows exact comparison.
    engine.Step(0.25);
    EXPECT_EQ(scaled.Position().x, 0.0f);
    EXPECT_EQ(unscaled.Position().x, 1.0f);
    Time::SetTimeScale(1);
    engine.Step(0.25);
    EXPECT_EQ(scaled.Position().x, 1.0f);
    EXPECT_EQ(unscaled.Position().x, 2.0f);
}

TEST_F(TweenTest, DelayedCallsRunOnTheirClock) {
    int real = 0, scaled = 0;
    // Without the last argument a delayed call ignores the time scale, so this one fires while the
    // game stands still.
    Tween::DelayedCall(0.5f, [&] { ++real; });
    Tween::DelayedCall(
        0.5f, [&] { ++scaled; }, /*ignoreTimeScale=*/false);
    Time::SetTimeScale(0);
    // Four frames of 0.125 s reach the delay of 0.5 s exactly. The same run at scale 1 fires the
    // scaled call, and the real one is not repeated.
    engine.RunFrames(4, 0.125);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(scaled, 0);
    Time::SetTimeScale(1);
    engine.RunFrames(4, 0.125);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(scaled, 1);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndStartValueIsReadAfterTheDelay) {
    Transform& t = Thing();
    t.DOLocalMoveX(1.0f, 0.5f).SetDelay(0.25f);
    engine.Step(0.125);
    t.SetLocalPosition({-1, 0, 0});  // moved during the delay: the tween starts from here
    engine.Step(0.125);
    // Halfway through the 0.5 s, OutQuad is at 0.75, so x is -1 + 2 * 0.75 = 0.5. A start value
    // read when the tween was created would give 0.75 instead.
    engine.Step(0.25);
    EXPECT_FLOAT_EQ(t.LocalPosition().x, -1 + 2 * 0.75f);
    engine.Step(0.25);
    EXPECT_EQ(t.LocalPosition().x, 1.0f);
}

// 0.06 + 0.2 - 0.06 is a hair below 0.2 in floats: the end must still be the end.
TEST_F(TweenTest, DelayedTweensCompleteWhateverTheirDelayAddsUpTo) {
    std::vector<float> delays;
    // Multiples of 0.02 up to 0.24, each with its own rounding, joined by five longer delays: 17
    // delays and two tweens for each.
    for (int i = 1; i <= 12; ++i) delays.push_back(static_cast<float>(i) * 0.02f);
    delays.insert(delays.end(), {0.05f, 0.15f, 0.35f, 0.7f, 1.1f});
    int completed = 0;
    for (float delay : delays) {
        Thing().DOLocalMove({1, 2, 0}, 0.2f).SetDelay(delay).OnComplete([&] { ++completed; });
        Thing().DOScale(2.0f, 0.3f).SetDelay(delay).OnComplete([&] { ++completed; });
    }
    // The longest pair needs 1.1 + 0.3 = 1.4 s, so 3 s leaves ample room. A tween stuck a hair
    // before its end would be missing from the completions and still be counted as active.
    engine.RunFor(3, 0.01);
    EXPECT_EQ(completed, static_cast<int>(2 * delays.size()));
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, YoyoLoopsEndWhereTheirLastLoopDoes) {
    Transform& even = Thing("even");
    Transform& odd = Thing("odd");
    Transform& restart = Thing("restart");
    // A Yoyo loop runs backwards every second time: two loops end at the starting scale 1, three
    // end at the target 3. Restart ends at the target whatever the number of loops.
    even.DOScale(3.0f, 0.25f).SetLoops(2, LoopType::Yoyo);
    odd.DOScale(3.0f, 0.25f).SetLoops(3, LoopType::Yoyo);
    restart.DOScale(3.0f, 0.25f).SetEase(Ease::Linear).SetLoops(2, LoopType::Restart);
    engine.Step(0.25);
    engine.Step(0.125);
    EXPECT_FLOAT_EQ(restart.LocalScale().x, 2.0f);  // halfway through the second loop
    // This brings the time to 0.875 s, past the 0.75 s that three loops take.
    engine.RunFrames(4, 0.125);
    EXPECT_EQ(even.LocalScale(), Vectors::One);
    EXPECT_EQ(odd.LocalScale(), (Vector3{3, 3, 3}));
    EXPECT_EQ(restart.LocalScale(), (Vector3{3, 3, 3}));
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, KillWithoutCompletingSkipsTheCompletionAndKillWithCompletingRunsItOnce) {
    Transform& t = Thing();
    int completions = 0;
    Tween plain = t.DOMove({1, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
    engine.Step(0.25);
    plain.Kill();
    // Two seconds is more than the tween had left, so a tween that was still running would
    // complete here. Instead x stays where the first quarter second took it, at OutQuad(0.25) =
    // 0.4375.
    engine.RunFrames(8, 0.25);
    EXPECT_EQ(completions, 0);
    EXPECT_LT(t.Position().x, 1.0f);

    Tween completed = t.DOMove({2, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
    engine.Step(0.25);
    // Completing puts the target at its end value inside the call; the position is checked before
    // another frame runs.
    completed.Kill(/*complete=*/true);
    EXPECT_EQ(t.Position().x, 2.0f);
    completed.Kill(true);  // a stale handle is refused
    engine.RunFrames(8, 0.25);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(completed.IsActive());
}

TEST_F(TweenTest, CompletingAnEndlessLoopEndsAfterOnePlay) {
    Transform& t = Thing();
    int completions = 0;
    // A loop count of -1 never ends by itself, so there is no last loop to jump to.
    t.DOScale(0.5f, 0.25f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completions; });
    // 1.125 s is four and a half loops, so the tween is interrupted in the middle of a play.
    // DOComplete puts it at 0.5, the end of a forward play, and returns how many tweens it
    // completed.
    engine.RunFrames(9, 0.125);
    EXPECT_EQ(t.DOComplete(), 1);
    EXPECT_EQ(t.LocalScale(), (Vector3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(Tween::IsTweening(t));
}

TEST_F(TweenTest, KillByTargetReachesTweensOfTheObjectAndItsComponents) {
    GameObject& word = GameObject::Create("word");
    Transform& other = Thing("other");
    word.transform().DOScale(2.0f, 1.0f);
    word.transform().DOMove({1, 1, 1}, 1.0f);
    other.DOScale(2.0f, 1.0f);
    EXPECT_TRUE(Tween::IsTweening(word)) << "a game object is tweening while one of its components is";
    EXPECT_TRUE(Tween::IsTweening(word.transform()));
    // Both tweens were started on the transform, yet killing by game object finds them. The return
    // value counts the tweens killed, and the one on `other` is not among them.
    EXPECT_EQ(Tween::Kill(word), 2);
    EXPECT_FALSE(Tween::IsTweening(word));
    EXPECT_FALSE(Tween::IsTweening(word.transform()));
    EXPECT_TRUE(Tween::IsTweening(other));
}

TEST_F(TweenTest, SequencePlaysInOrderAndHandsLeftoverTimeAcrossABoundary) {
    Transform& t = Thing();
    std::vector<std::string> order;
    Sequence s = Tween::NewSequence();
    // On the sequence's clock the first move takes 0 to 0.25, the callback sits at 0.25, the
    // interval lasts until 0.3125, and the second move runs from there to 0.8125. Join starts the
    // scale together with the move appended just before it.
    s.Append(t.DOLocalMoveX(1.0f, 0.25f).SetEase(Ease::Linear).OnComplete([&] { order.push_back("first"); }))
        .AppendCallback([&] { order.push_back("callback"); })
        .AppendInterval(0.0625f)
        .Append(t.DOLocalMoveX(3.0f, 0.5f).SetEase(Ease::Linear).OnStart([&] { order.push_back("second"); }))
        .Join(t.DOScale(2.0f, 0.5f).SetEase(Ease::Linear))
        .OnComplete([&] { order.push_back("done"); });
    EXPECT_FLOAT_EQ(s.Duration(), 0.8125f);
    engine.Step(0.125);
    EXPECT_FLOAT_EQ(t.LocalPosition().x, 0.5f);
    // One frame crosses the first tween's end, the interval and an eighth of the second.
    engine.Step(0.25);
    EXPECT_EQ((std::vector<std::string>{"first", "callback", "second"}), order);
    // At 0.375 s the second move is 0.0625 s into its 0.5 s, an eighth. It starts from the 1 that
    // the first move reached: 1 + 2 / 8 = 1.25. Reading its start when the sequence was built
    // would give 0.375.
    EXPECT_FLOAT_EQ(t.LocalPosition().x, 1.25f);
    EXPECT_FLOAT_EQ(t.LocalScale().x, 1.125f);
    engine.Step(0.25);
    // 0.375 + 0.25 + 0.1875 lands exactly on the duration of 0.8125, and that must already count
    // as finished.
    engine.Step(0.1875);
    EXPECT_EQ(t.LocalPosition().x, 3.0f);
    EXPECT_EQ((std::vector<std::string>{"first", "callback", "second", "done"}), order);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, RestartingSequenceReplaysItsCallbacksEveryLoop) {
    Transform& t = Thing();
    int calls = 0;
    Sequence s = Tween::NewSequence();
    s.Append(t.DOLocalMoveX(1.0f, 0.25f).SetEase(Ease::Linear)).AppendCallback([&] { ++calls; });
    s.SetLoops(3);
    // The 0.0625 s left over after the first loop is a quarter of the second, so x is 0.25. Each
    // loop goes back to the original start at 0; starting from where the last one ended would hold
    // x at 1.
    engine.Step(0.3125);  // through loop 1 into loop 2
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(t.LocalPosition().x, 0.25f);
    engine.Step(0.3125);  // through loop 2 into loop 3
    EXPECT_EQ(calls, 2);
    EXPECT_FLOAT_EQ(t.LocalPosition().x, 0.5f);
    // 0.75 s in all, the exact end of the third loop, whose callback still has to run.
    engine.Step(0.125);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(t.LocalPosition().x, 1.0f);
}

TEST_F(TweenTest, JumpReachesItsHeightHalfwayAndTheEndPointAtTheEnd) {
    Transform& t = Thing();
    // The arguments after the end point are the height, the number of jumps and the duration.
    t.DOJump({4, 2, 0}, 6.0f, 1, 1.0f).SetEase(Ease::Linear);
    engine.RunFrames(2, 0.25);
    EXPECT_FLOAT_EQ(t.Position().x, 2.0f);
    // The arc is added to the straight line between the ends: halfway the line from 0 to 2 is at
    // 1, and the peak adds 6.
    EXPECT_FLOAT_EQ(t.Position().y, 1.0f + 6.0f);
    engine.RunFrames(2, 0.25);
    EXPECT_EQ(t.Position(), (Vector3{4, 2, 0}));
}

TEST_F(TweenTest, TwoJumpsLandHalfwayAndPeakAtEachQuarter) {
    Transform& t = Thing();
    // Each jump takes half of the second, so the first peaks at 0.25 s and lands at 0.5 s. The
    // ends are level, so y shows the arc alone.
    t.DOJump({4, 0, 0}, 1.0f, 2, 1.0f).SetEase(Ease::Linear);
    engine.Step(0.25);
    EXPECT_FLOAT_EQ(t.Position().y, 1.0f);
    engine.Step(0.25);
    EXPECT_FLOAT_EQ(t.Position().y, 0.0f);
}

TEST_F(TweenTest, TweenOfADestroyedTargetEndsQuietly) {
    GameObject& go = GameObject::Create("doomed");
    int calls = 0;
    Tween tween =
        go.transform().DOMove({1, 0, 0}, 1.0f).OnComplete([&] { ++calls; }).OnUpdate([&] { ++calls; });
    engine.Step(0.25);
    // Drops the OnUpdate calls made while the target was alive.
    calls = 0;
    Destroy(go);
    engine.Step(0.25);  // destroyed at the end of this frame
    // The target still exists during the frame of its destruction and may get an update there, so
    // counting begins only afterwards.
    calls = 0;
    engine.RunFrames(8, 0.25);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, CurveEasingAndCountersFollowTheirValues) {
    int counter = 0;
    float value = 0;
    Tween::To([&] { return counter; }, [&](int v) { counter = v; }, 10, 1.0f).SetEase(Ease::Linear);
    // The curve replaces the easing and has its value 1 at half time, so `value` reaches its
    // target after 0.5 s of a one-second tween, while the linear counter is only at 5.
    Tween::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)
        .SetEase(AnimationCurve({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 1, 0, 0}}));
    engine.Step(0.25);
    EXPECT_EQ(counter, 3);  // 2.5 rounds away from zero
    engine.Step(0.25);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(counter, 5);
}

TEST_F(TweenTest, ACompletionMayStartTheNextTweenOfTheSameTarget) {
    Transform& t = Thing();
    bool second = false;
    // The callback adds a tween while the finished one is still being handled, so the tween update
    // has to cope with new entries appearing during its run.
    t.DOLocalMoveX(1.0f, 0.25f).OnComplete([&] {
        t.DOLocalMoveX(2.0f, 0.25f).OnComplete([&] { second = true; });
    });
    // The step ends exactly with the first tween, leaving no time for the second, which needs its
    // own 0.25 s to go from 1 to 2.
    engine.Step(0.25);
    EXPECT_FALSE(second);
    engine.Step(0.25);
    EXPECT_TRUE(second);
    EXPECT_EQ(t.LocalPosition().x, 2.0f);
}

}  // namespace
