// The coin burst: coins leave one after another, scatter, fly to the counter and report the
// first and the last arrival at the times their tweens give; a burst without coins reports at
// once, and a new burst takes over the notifications of a running one.
#include "game/screens/moving_coin_animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "support/engine_fixture.h"
#include "toolkit/utils/random.h"

namespace {

// Drives a coin animator with a fixed tick and records when its two callbacks run. Burst builds
// the coins under a canvas and steps once, so each test begins with the coins hidden and the clock
// read afterwards. The callbacks capture locals of the test by reference, so the engine is run
// within the test body until they are due.
class CoinBurstTest : public EngineTest {
protected:
    static constexpr double kTick = 1.0 / 100;  // times of the burst fall on whole ticks

    // Declared before the counter, whose initializer takes this canvas as its parent; members are
    // initialized in this order.
    GameObject& canvas = GameObject::CreateWith<RectTransform>("Canvas");
    GameObject& target = GameObject::CreateWith<RectTransform>("Counter", &canvas.transform());

    CoinBurstTest() {
        canvas.AddComponent<Canvas>();
        target.transform().SetPosition({900, 1800, 0});
        // A fixed seed makes the random scatter the same from run to run.
        Random::SetSeed(3);
    }
    // Puts the burst well away from the counter, at (200, 300) against (900, 1800), so a coin has
    // to travel to end there. With 0 coins the list is empty and the animator is still created.
    MovingCoinAnimator& Burst(int coins) {
        GameObject& burst = GameObject::CreateWith<RectTransform>("Burst", &canvas.transform());
        burst.transform().SetPosition({200, 300, 0});
        std::vector<GameObject*> images;
        for (int i = 0; i < coins; ++i) {
            GameObject& coin =
                GameObject::CreateWith<RectTransform>("Coin" + std::to_string(i), &burst.transform());
            coin.AddComponent<Image>();
            images.push_back(&coin);
        }
        auto& animator =
            burst.AddComponent<MovingCoinAnimator>({.coins = images, .targetPosition = &target.transform()});
        engine.Step(kTick);  // its first frame hides the coins
        return animator;
    }
};

}  // namespace

TEST_F(CoinBurstTest, AFastBurstOfTenReportsItsFirstCoinAfter062AndItsLastAfter080Seconds) {
    MovingCoinAnimator& burst = Burst(10);
    for (const auto& coin : burst.Coins()) EXPECT_FALSE(coin->ActiveSelf());
    // Stays at -1 if a callback never runs, which then fails the time checks.
    double first = -1, last = -1;
    const double start = Time::TimeSinceStart();
    burst.MoveFast([&] { first = Time::TimeSinceStart() - start; },
                   [&] { last = Time::TimeSinceStart() - start; });
    EXPECT_FLOAT_EQ(burst.GetDuration(), 0.3f);
    // No step has run since MoveFast, so the coins are switched on within the call itself.
    for (const auto& coin : burst.Coins()) EXPECT_TRUE(coin->ActiveSelf());
    engine.RunFor(1.0, kTick);
    // Ten coins have nine gaps between them: 0.80 - 0.62 = 0.18, or 0.02 seconds from one coin to
    // the next. An arrival is noticed on a tick, hence the tolerance of one tick.
    EXPECT_NEAR(first, 0.62, kTick + 1e-6);
    EXPECT_NEAR(last, 0.80, kTick + 1e-6);
    for (const auto& coin : burst.Coins()) EXPECT_FALSE(coin->ActiveSelf()) << "every coin has landed";
    EXPECT_NEAR(burst.Coins()[9]->transform().Position().x, 900, 1e-3);
}

TEST_F(CoinBurstTest, TheSlowBurstTakesItsOwnTimes) {
    MovingCoinAnimator& burst = Burst(2);
    double first = -1, last = -1;
    const double start = Time::TimeSinceStart();
    burst.Move([&] { first = Time::TimeSinceStart() - start; },
               [&] { last = Time::TimeSinceStart() - start; });
    EXPECT_FLOAT_EQ(burst.GetDuration(), 1.0f);
    engine.RunFor(2.0, kTick);
    // Coins start 0.05 apart, and the last 1.0 is the duration checked above: the first lands at
    // 1.75 seconds and the second at 1.80.
    EXPECT_NEAR(first, 0.05 + 0.5 + 0.2 + 1.0, kTick + 1e-6);
    EXPECT_NEAR(last, 0.10 + 0.5 + 0.2 + 1.0, kTick + 1e-6);
}

TEST_F(CoinBurstTest, ABurstWithoutCoinsReportsBothAtOnceAndOneCoinReportsFirstThenLast) {
    std::vector<std::string> heard;
    // The engine is not run before the check, so both callbacks must have been called inside
    // MoveFast.
    Burst(0).MoveFast([&] { heard.push_back("first"); }, [&] { heard.push_back("last"); });
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "last"})) << "nothing to fly: no waiting for ever";
    heard.clear();
    Burst(1).MoveFast([&] { heard.push_back("first"); }, [&] { heard.push_back("last"); });
    engine.RunFor(1.0, kTick);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "last"}));
}

TEST_F(CoinBurstTest, ANewBurstTakesOverTheNotificationsOfARunningOne) {
    MovingCoinAnimator& burst = Burst(3);
    int older = 0, newer = 0;
    burst.MoveFast([&] { ++older; }, [&] { ++older; });
    // A fast burst's first coin needs about 0.6 seconds, so at 0.3 neither older callback has run
    // and both are still there to be replaced.
    engine.RunFor(0.3, kTick);
    burst.MoveFast([&] { ++newer; }, [&] { ++newer; });
    engine.RunFor(2.0, kTick);
    EXPECT_EQ(older, 0);
    EXPECT_EQ(newer, 2) << "first and last, once each";
}
