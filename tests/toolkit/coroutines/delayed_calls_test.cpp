// Delayed calls: real versus scaled time, untracked versus keyed, conditions and one physics step.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/engine_fixture.h"
#include "toolkit/coroutines/action_extensions.h"
#include "toolkit/coroutines/coroutine_controller.h"

// Checks when delayed actions fire, and when they must not, by registering calls, stepping the
// engine by hand and then reading what was recorded. An action writes the real time at which it
// ran, and the expected times are whole numbers of 0.125-second frames, so they can be compared
// for equality. A call with a key is tracked by the controller: it can be queried and stopped, and
// it occupies its key. A call without one is invisible there. The fixture's time and event counter
// are shared between an action or subscriber and the test body.
class DelayedCallsTest : public EngineTest {
protected:
    DelayedCallsTest() { KesLog::SetDebugModeOn(true); }
    std::optional<double> firedAt;  // real time of the action
    int events = 0;

    // The action captures the fixture and overwrites the time on every run, so a test that records
    // twice has to reset it in between.
    CoroutineController::Action Record() {
        return [this] { firedAt = Time::RealtimeSinceStartup(); };
    }
    // Starts and finishes go into one counter, so zero means neither event was raised. Subscribe
    // before making the calls, or a start would be missed.
    void CountEvents() {
        CoroutineController::CoroutineStarted.Subscribe([this](KesCoroutine&) { ++events; });
        CoroutineController::CoroutineFinished.Subscribe([this](KesCoroutine&, bool) { ++events; });
    }
};

// A plain TEST, not the fixture, because each row needs an engine of its own.
TEST(DelayedCalls, DoAfterGivenTimeWaitsRealTimeByDefaultAndScaledTimeWhenAsked) {
    struct Case {
        const char* name;
        std::optional<std::string> key;
        bool ignoreTimeScale;
        float timeScale;
        // An empty optional equals only another empty one, so a row that must not fire fails if
        // the action runs at any time.
        std::optional<double> firedAt;  // real seconds; none within four
    };
    // Scaled time divides the delay by the scale: 1 second at 0.5 takes 2.0 real seconds, and at 0
    // it never ends. A key adds one 0.125 frame, giving 1.125 and 2.125.
    const Case cases[] = {
        {"untracked, real time, scale 0", std::nullopt, true, 0.0f, 1.0},
        {"untracked, scaled time, scale 1", std::nullopt, false, 1.0f, 1.0},
        {"untracked, scaled time, scale 0", std::nullopt, false, 0.0f, std::nullopt},
        {"untracked, scaled time, scale 0.5", std::nullopt, false, 0.5f, 2.0},
        // The keyed form goes through the wrapper, which waits one frame first.
        {"keyed, real time, scale 0", "k", true, 0.0f, 1.125},
        {"keyed, scaled time, scale 0.5", "k", false, 0.5f, 2.125},
    };
    for (const Case& c : cases) {
        Engine engine;  // each case from time 0
        std::optional<double> firedAt;
        Time::SetTimeScale(c.timeScale);
        CoroutineController::DoAfterGivenTime(
            1.0f, [&] { firedAt = Time::RealtimeSinceStartup(); }, c.key, false, c.ignoreTimeScale);
        engine.RunFor(4.0, 0.125);
        EXPECT_EQ(firedAt, c.firedAt) << c.name;
    }
}

TEST_F(DelayedCallsTest, TheActionExtensionWaitsRealTime) {
    // With scaled time stopped, only a real-time wait can fire at all.
    Time::SetTimeScale(0.0f);
    ActionExtensions::DoAfterGivenTime(Record(), 0.5f);
    engine.RunFor(1.0, kFrame);
    EXPECT_EQ(firedAt, 0.5);
}

TEST_F(DelayedCallsTest, UntrackedCallsAreNotInTheTableAndCannotBeStopped) {
    CountEvents();
    CoroutineController::DoAfterGivenTime(0.5f, Record());
    CoroutineController::DoAfterCondition([] { return true; }, [] {});
    CoroutineController::DoAfterFixedUpdate([] {});
    EXPECT_TRUE(CoroutineController::Coroutines().empty());
    CoroutineController::StopCoroutine("");
    EXPECT_TRUE(log.Contains(LogType::Error, "Coroutine does NOT exist! Key: "));
    engine.RunFor(1.0, kFrame);
    EXPECT_EQ(firedAt, 0.5);
    EXPECT_EQ(events, 0);
}

TEST_F(DelayedCallsTest, KeyedCallsStoppedBeforeTheyFireNeverRunTheirAction) {
    int ran = 0;
    auto count = [&] { ++ran; };
    bool ready = false;
    CoroutineController::DoAfterGivenTime(0.5f, count, "time");
    CoroutineController::DoAfterCondition([&] { return ready; }, count, "condition");
    CoroutineController::DoAfterFixedUpdate(count, "step");
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("time"));
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("condition"));
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("step"));

    CoroutineController::StopCoroutine("time");
    CoroutineController::StopCoroutine("condition");
    CoroutineController::StopCoroutine("step");
    // Set after the stops, so a condition call that had survived would now run its action and be
    // counted.
    ready = true;
    engine.RunFor(1.0, kFrame);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(DelayedCallsTest, DoAfterConditionRunsOnceInTheFrameTheConditionFirstHolds) {
    bool ready = false;
    int tests = 0, ran = 0;
    // The comma counts the evaluation and then yields the flag. Three frames see false and the
    // fourth sees true, hence four tests and a time of 4 x 0.125 = 0.5.
    CoroutineController::DoAfterCondition([&] { return ++tests, ready; },
                                          [&] { firedAt = Time::RealtimeSinceStartup(), ++ran; });
    CoroutineController::DoAfterCondition([&] { return ready; });  // no action: it only waits
    engine.RunFrames(3, kFrame);
    ready = true;
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(firedAt, 0.5);
    EXPECT_EQ(tests, 4);

    CoroutineController::DoAfterCondition([&] { return ready; }, [&] { ++ran; }, "ready");
    engine.RunFrames(1, kFrame);  // keyed: the wrapper's frame first
    EXPECT_EQ(ran, 1);
    engine.RunFrames(1, kFrame);
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("ready"));
}

TEST_F(DelayedCallsTest, DoAfterFixedUpdateWaitsTheFixedStepReadAtTheCall) {
    Time::SetFixedDeltaTime(0.25f);
    CoroutineController::DoAfterFixedUpdate(Record());
    // Changed after the call: had the step been read late, the action would fire at 1.0 instead of
    // 0.25.
    Time::SetFixedDeltaTime(1.0f);
    engine.RunFor(1.0, kFrame);
    EXPECT_EQ(firedAt, 0.25);

    // Without the reset the 0.25 from the first half would still be there and the last check would
    // fail.
    firedAt.reset();
    Time::SetTimeScale(0.0f);
    CoroutineController::DoAfterFixedUpdate(Record(), std::nullopt, false);  // scaled: never at scale 0
    engine.RunFor(2.0, kFrame);
    EXPECT_FALSE(firedAt);
}

TEST_F(DelayedCallsTest, KeyedConditionAndStepCallsRefuseAKeyInUse) {
    // Each action adds a different power of ten, so the total tells which ones ran: 1 means only
    // the first holder of the key did.
    int ran = 0;
    CoroutineController::DoAfterGivenTime(
        0.5f, [&] { ran += 1; }, "busy");
    CoroutineController::DoAfterCondition([] { return true; }, [&] { ran += 10; }, "busy");
    CoroutineController::DoAfterFixedUpdate([&] { ran += 100; }, "busy");
    EXPECT_EQ(log.Count(LogType::Error), 2u);
    EXPECT_TRUE(log.Contains(LogType::Error, "Coroutine ALREADY exists! Key: busy\nHint:"));
    engine.RunFor(1.0, kFrame);
    EXPECT_EQ(ran, 1);
    // Still two after the frames have run: the refused calls left nothing behind that logs again.
    EXPECT_EQ(log.Count(LogType::Error), 2u);
}
