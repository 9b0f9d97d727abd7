// The crossfade cover and the confetti, on their clocks: the cover fades in and out on real
// time, clears a half-covered screen in half the time and an already clear one at once, finishes
// a running fade before a new one; one cover per scene. Confetti batches wait on game time,
// and a delay of 0.01 or less is no wait at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/confetti_behaviour.h"
#include "game/flow/crossfade_behaviour.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {

// Runs two scene effects frame by frame and checks what shows and which callbacks have run at
// chosen moments. A cover goes from BeginTransition through its fade in to the covered callback,
// then from EndTransition through its fade out to hiding itself; starting either while a fade runs
// completes that fade first. Confetti is started through a static Launch, plays its batches after
// their delays and raises LaunchEnd. Stopping the time scale tells the clocks apart: fades go on,
// confetti waits.
class CrossfadeTest : public EngineTest {
protected:
    // A power of two has no rounding error when added up, so 0.25 s is exactly 16 ticks and the
    // checks can stand close to the end of a fade.
    static constexpr double kTick = 1.0 / 64;
    Image* image = nullptr;

    // The image and its colour are in place before the behaviour is added, because the cover takes
    // them up at once and is already hidden when this returns. The image member refers to the
    // latest cover only.
    CrossfadeBehaviour& Cover(const CrossfadeBehaviour::Definition& d = {.crossfadeIn = 0.25f,
                                                                         .crossfadeOut = 0.5f}) {
        GameObject& go = GameObject::CreateWith<RectTransform>("Cover");
        image = &go.AddComponent<Image>();
        image->SetColor({0, 0, 0.5f, 1});
        return go.AddComponent<CrossfadeBehaviour>(d);
    }
};

}  // namespace

TEST_F(CrossfadeTest, TheCoverFadesInOnRealTimeThenOutAndHidesItself) {
    CrossfadeBehaviour& cover = Cover();
    EXPECT_FALSE(cover.gameObject().ActiveSelf()) << "hidden until a transition";
    EXPECT_EQ(CrossfadeBehaviour::Instance(), &cover);
    Time::SetTimeScale(0);
    int covered = 0, cleared = 0;
    cover.BeginTransition([&] { ++covered; });
    EXPECT_TRUE(cover.gameObject().ActiveSelf());
    EXPECT_EQ(image->GetColor(), (Color{0, 0, 0.5f, 0})) << "the image's own colour, transparent";
    engine.RunFor(0.25, kTick);
    EXPECT_EQ(covered, 1);
    EXPECT_EQ(image->GetColor(), (Color{0, 0, 0.5f, 1}));
    cover.EndTransition([&] {
        EXPECT_FALSE(cover.gameObject().ActiveSelf()) << "hidden before the callback";
        ++cleared;
    });
    // 28 ticks of a 32-tick fade: not finished yet. The 8 ticks that follow carry it past the end.
    engine.RunFor(0.4375, kTick);
    EXPECT_EQ(cleared, 0);
    engine.RunFor(0.125, kTick);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(image->GetColor().a, 0.0f);
    Time::SetTimeScale(1);
}

TEST_F(CrossfadeTest, AHalfCoveredScreenClearsInHalfTheTimeAndAClearOneAtOnce) {
    CrossfadeBehaviour& cover = Cover();
    cover.BeginTransition(nullptr);
    engine.RunFor(0.125, kTick);  // halfway in
    int cleared = 0;
    cover.EndTransition([&] { ++cleared; });  // completes the fade in first: fully covered
    // Finishing the fade in first makes the cover opaque, so clearing takes the full 0.5 s:
    // nothing after 31 ticks, done after 33. Starting from the half-covered state would have taken
    // 0.25 s.
    engine.RunFor(0.5 - kTick, kTick);
    EXPECT_EQ(cleared, 0);
    engine.RunFor(2 * kTick, kTick);
    EXPECT_EQ(cleared, 1);

    cover.BeginTransition(nullptr);
    engine.RunFor(0.25, kTick);
    // The alpha is set by hand because ending a running fade would first complete it. From 0.5 the
    // fade lasts 0.5 × 0.5 = 0.25 s; one more tick lets the callback run.
    image->SetColor(image->GetColor().WithAlpha(0.5f));
    cover.EndTransition([&] { ++cleared; });
    engine.RunFor(0.25 + kTick, kTick);
    EXPECT_EQ(cleared, 2) << "alpha 0.5 clears in half of CrossfadeOut";

    image->SetColor(image->GetColor().WithAlpha(0));
    // The cover hid itself after the last fade, so it is shown again before it is asked to clear.
    cover.gameObject().SetActive(true);
    cover.EndTransition([&] { ++cleared; });
    engine.Step(kTick);
    EXPECT_EQ(cleared, 3) << "a zero-length fade ends at the next frame";
    EXPECT_FALSE(cover.gameObject().ActiveSelf());
}

TEST_F(CrossfadeTest, ANewTransitionFirstFinishesTheRunningOneSoItsCallbackRunsOnce) {
    CrossfadeBehaviour& cover = Cover();
    std::vector<std::string> heard;
    cover.BeginTransition([&] { heard.push_back("first covered"); });
    engine.RunFor(0.1, kTick);
    // The first fade is at 0.1 of 0.25 s; its callback runs inside this call, before the second
    // fade starts.
    cover.BeginTransition([&] { heard.push_back("second covered"); });
    EXPECT_EQ(heard, std::vector<std::string>{"first covered"});
    // Long enough for the second fade to end, and for the first callback to show up twice if its
    // fade were still alive.
    engine.RunFor(1, kTick);
    EXPECT_EQ(heard, (std::vector<std::string>{"first covered", "second covered"}));
}

TEST_F(CrossfadeTest, ASecondCoverRemovesItselfAndTheFirstStays) {
    CrossfadeBehaviour& first = Cover();
    CrossfadeBehaviour& second = Cover();
    // The pointer turns null when its object is destroyed, whereas the reference must not be used
    // after the step.
    ObjectPtr<GameObject> secondObject(second.gameObject());
    engine.Step(kTick);
    EXPECT_EQ(CrossfadeBehaviour::Instance(), &first);
    EXPECT_FALSE(secondObject);
}

TEST_F(CrossfadeTest, AnAssignedImageUsesTheColoursOfTheScene) {
    GameObject& other = GameObject::CreateWith<RectTransform>("Image");
    Image& assigned = other.AddComponent<Image>();
    // closeColor is the clear end of the fade and openColor the covered one, and both are used
    // whole, alpha included: full cover here is 0.8, not 1.
    CrossfadeBehaviour& cover = Cover(
        {.image = &assigned, .openColor = {1, 1, 1, 0.8f}, .closeColor = {1, 0, 0, 0}, .crossfadeIn = 0.25f});
    cover.BeginTransition(nullptr);
    EXPECT_EQ(assigned.GetColor(), (Color{1, 0, 0, 0}));
    engine.RunFor(0.5, kTick);
    EXPECT_EQ(assigned.GetColor(), (Color{1, 1, 1, 0.8f}));
    EXPECT_EQ(image->GetColor(), (Color{0, 0, 0.5f, 1})) << "the cover's own image is left alone";
}

namespace {

// Its particle systems play only when a batch starts them, so IsPlaying tells whether that batch's
// turn has come.
class ConfettiTest : public EngineTest {
protected:
    // Fine enough to tell a wait of 0.01 s from one of 0.02 s.
    static constexpr double kTick = 0.005;
    std::vector<std::pair<std::string, double>> played;

    // A single burst without looping, over soon after its 0.1 s, so the tests look for it shortly
    // after it is due.
    ParticleSystem& Confetti(const std::string& name) {
        GameObject& go = GameObject::Create(name);
        auto& system = go.AddComponent<ParticleSystem>(ParticleSystemDefinition{
            .duration = 0.1f, .loop = false, .playOnAwake = false, .rateOverTime = 0, .bursts = {{0, 5}}});
        return system;
    }
    bool Playing(const ParticleSystem& s) const { return s.IsPlaying(); }
};

}  // namespace

TEST_F(ConfettiTest, BatchesPlayInOrderAndADelayOfAHundredthOrLessIsNoWait) {
    ParticleSystem& a = Confetti("a");
    ParticleSystem& b = Confetti("b");
    ParticleSystem& c = Confetti("c");
    // With the waits one after another, the batches are due at 0, 0.02 and 0.52 s of game time and
    // the end at 0.77 s. The checks below stand at 0.015, 0.025, 0.525 and 0.825 s.
    GameObject::Create("Confetti")
        .AddComponent<ConfettiBehaviour>(ConfettiBehaviour::Definition{
            .batches = {{{a}, 0.01f}, {{b}, 0.02f}, {{c}, 0.5f}}, .delayAfterSequence = 0.25f});
    int ends = 0;
    ConfettiBehaviour::LaunchEnd.Subscribe([&] { ++ends; });
    EXPECT_TRUE(ConfettiBehaviour::SceneHasConfetti());
    ConfettiBehaviour::Launch();
    EXPECT_TRUE(Playing(a)) << "0.01 is no wait";
    EXPECT_FALSE(Playing(b));
    engine.RunFor(0.015, kTick);
    EXPECT_FALSE(Playing(b));
    engine.RunFor(0.01, kTick);
    EXPECT_TRUE(Playing(b)) << "0.02 waits 0.02 seconds";
    // A whole real second passes here, twice the wait of the third batch, while game time stands
    // still.
    Time::SetTimeScale(0);
    engine.RunFor(1, kTick);
    EXPECT_FALSE(Playing(c)) << "the waits are on game time";
    Time::SetTimeScale(1);
    engine.RunFor(0.5, kTick);
    EXPECT_TRUE(Playing(c));
    EXPECT_EQ(ends, 0);
    engine.RunFor(0.3, kTick);
    EXPECT_EQ(ends, 1);
}

TEST_F(ConfettiTest, ALaunchDuringASequenceStartsItAgainAndWithoutConfettiNothingHappens) {
    ConfettiBehaviour::Launch();  // nobody listens: nothing at all
    ParticleSystem& a = Confetti("a");
    ParticleSystem& b = Confetti("b");
    auto& confetti = GameObject::Create("Confetti")
                         .AddComponent<ConfettiBehaviour>(
                             ConfettiBehaviour::Definition{.batches = {{{a}, 0}, {{b}, 0.5f}}});
    int ends = 0;
    ConfettiBehaviour::LaunchEnd.Subscribe([&] { ++ends; });
    ConfettiBehaviour::Launch();
    // The first launch would play the second batch at 0.5 s. Launching again at 0.4 s moves that
    // to 0.9 s, so at 0.8 s it is still waiting and at 1.0 s it has played.
    engine.RunFor(0.4, kTick);
    ConfettiBehaviour::Launch();
    engine.RunFor(0.4, kTick);
    EXPECT_FALSE(Playing(b)) << "the second launch waits its own 0.5 s";
    engine.RunFor(0.2, kTick);
    EXPECT_TRUE(Playing(b));
    EXPECT_EQ(ends, 1) << "the restarted sequence ends once";
    // A disabled behaviour no longer counts as the scene's confetti.
    confetti.SetEnabled(false);
    EXPECT_FALSE(ConfettiBehaviour::SceneHasConfetti());
}
