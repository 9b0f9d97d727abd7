// The keyed scheduler: generated keys, the existing-key rule, the wrapper's one-frame delay, stops
// noticed when the current wait ends, events, callbacks and the worker object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/coroutines/coroutine_worker.h"
#include "toolkit/coroutines/enumerator_extensions.h"

namespace scheduler_test {  // a named namespace: owner names come from the class's own name

using Journal = std::vector<std::string>;

// Two routine definitions of one owner.
struct Walker {
    // Not owned. A routine reaches it through the Walker it was called on, so both must outlive a
    // routine that still has steps to take.
    Journal* journal;

    // `token` only lives as long as the routine's frame.
    Routine Walk(std::string tag, float seconds, [[maybe_unused]] std::shared_ptr<int> token = nullptr) {
        journal->push_back(tag + ":begin");
        co_yield WaitForSeconds{seconds};
        journal->push_back(tag + ":end");
    }
    // The tag is taken by value: it is read again after the yield, when the caller's temporary
    // string is long gone, so the routine's frame needs its own copy.
    Routine Hop(std::string tag) {
        journal->push_back(tag + ":hop");
        co_yield nullptr;
        journal->push_back(tag + ":landed");
    }
};

// A free function has no owner class to name, so the key generated for this routine is the empty
// string.
Routine Blink(Journal* journal) {
    journal->push_back("blink");
    co_yield nullptr;
}

}  // namespace scheduler_test

using scheduler_test::Journal;
using scheduler_test::Walker;

namespace {
// Follows the key in the error for a start refused because its key is taken. It begins with a line
// break but belongs to the same log entry, so tests compare key and hint as one text.
const std::string kHint =
    "\nHint: You can override it or if you want multiple instances then give this coroutine a key!";
}

class CoroutineControllerTest : public EngineTest {
protected:
    Journal journal;  // what the routines did
    Journal events;   // scheduler events and callbacks, in order
    Walker walker{&journal};
    // Kept for the destructor: the events are static and the listeners capture this fixture, so a
    // listener left behind would write into a destroyed object.
    EventSubscription started, finished;

    CoroutineControllerTest() {
        KesLog::SetDebugModeOn(true);
        started = CoroutineController::CoroutineStarted.Subscribe(
            [this](KesCoroutine& c) { events.push_back("started:" + c.Key()); });
        finished = CoroutineController::CoroutineFinished.Subscribe([this](KesCoroutine& c, bool stopped) {
            events.push_back("finished:" + c.Key() + (stopped ? ":stopped" : ":ended"));
        });
    }
    ~CoroutineControllerTest() override {
        CoroutineController::CoroutineStarted.Unsubscribe(started);
        CoroutineController::CoroutineFinished.Unsubscribe(finished);
    }

    // The flag tells a stop from an end: Callback("a") leaves "a(true)" after a stop and
    // "a(false)" when the routine ran out or threw.
    CoroutineController::FinishedCallback Callback(const std::string& name) {
        return [this, name](bool stopped) { events.push_back(name + (stopped ? "(true)" : "(false)")); };
    }
    // Hands over the events so far and leaves the list empty, so each expectation covers just what
    // happened since the last call.
    Journal TakeEvents() { return std::exchange(events, {}); }
    std::vector<std::string> WorkerKeys() { return CoroutineWorker::Instance().ActiveCoroutines(); }
};

// The generated key is the class name followed by the method name. The arguments play no part, so
// Walk("a") and Walk("b") both become WalkerWalk and the second start is refused without a started
// event.
TEST_F(CoroutineControllerTest, RoutinesOfOneMemberDefinitionShareAKeyAndASecondStartIsRefused) {
    CoroutineController::StartCoroutine(walker.Walk("a", 0.25f), false, Callback("a"));
    CoroutineController::StartCoroutine(walker.Walk("b", 0.25f), false, Callback("b"));

    ASSERT_EQ(log.Count(LogType::Error), 1u);
    EXPECT_EQ(log.Entries().back().text,
              "[CoroutineController] : Coroutine ALREADY exists! Key: WalkerWalk" + kHint);
    EXPECT_EQ(TakeEvents(), Journal{"started:WalkerWalk"});

    // "a" takes its first step at 0.125 and its wait ends at 0.375, well within this second. The
    // callback comes before the finished event.
    engine.RunFor(1.0, kFrame);
    EXPECT_EQ(journal, (Journal{"a:begin", "a:end"}));
    EXPECT_EQ(TakeEvents(), (Journal{"a(false)", "finished:WalkerWalk:ended"}));  // "b" never called
}

TEST_F(CoroutineControllerTest, OverrideStopsTheFirstAtOnceAndItsCallbackComesWhenItsWaitEnds) {
    CoroutineController::Log().SetDebugLevel(DebugLevels::None);
    CoroutineController::StartCoroutine(walker.Walk("a", 1.0f), false, Callback("a"));
    engine.Step(kFrame);  // "a" begins its one-second wait, to end at 1.125
    TakeEvents();
    log.Clear();

    // The override happens inside this call: the old coroutine's finished event first, then the
    // new one's started event. Only the old callback is left for later. The log was cleared just
    // before, so entries 0 to 2 belong to this call.
    CoroutineController::StartCoroutine(walker.Walk("b", 0.25f), true, Callback("b"));
    EXPECT_EQ(TakeEvents(), (Journal{"finished:WalkerWalk:stopped", "started:WalkerWalk"}));
    ASSERT_GE(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].type, LogType::Log);
    EXPECT_EQ(log.Entries()[0].text,
              "[CoroutineController] : Coroutine already exists! It will be OVERRIDEN! Key: WalkerWalk");
    EXPECT_EQ(log.Entries()[1].type, LogType::Debug);
    EXPECT_EQ(log.Entries()[1].text, "[DEBUG] [CoroutineController] : Coroutine is STOPPED! Key: WalkerWalk");
    EXPECT_EQ(log.Entries()[2].text,
              "[DEBUG] [CoroutineController] : Coroutine will be started. Key: WalkerWalk");

    engine.RunFor(0.875, kFrame);  // t = 1.0: "b" has ended, "a" still waits
    EXPECT_EQ(journal, (Journal{"a:begin", "b:begin", "b:end"}));
    EXPECT_EQ(TakeEvents(), (Journal{"b(false)", "finished:WalkerWalk:ended"}));
    // "b" began at 0.25 and ended at 0.5; this frame reaches 1.125, where the wait of "a" ends.
    // Its callback comes alone, as its finished event was already raised by the override.
    engine.Step(kFrame);
    EXPECT_EQ(TakeEvents(), Journal{"a(true)"});
    EXPECT_EQ(journal.back(), "b:end");  // "a" took no further step
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(CoroutineControllerTest, AStopInATenSecondWaitIsNoticedWhenTheWaitEnds) {
    auto token = std::make_shared<int>(0);
    CoroutineController::StartCoroutine(walker.Walk("a", 10.0f, token), "long", false, Callback("a"));
    engine.Step(kFrame);  // begins the wait at 0.125, to end at 10.125
    engine.RunFor(0.875, kFrame);
    TakeEvents();

    CoroutineController::StopCoroutine("long");
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("long"));
    EXPECT_EQ(TakeEvents(), Journal{"finished:long:stopped"});
    EXPECT_TRUE(WorkerKeys().empty());

    engine.RunFor(9.0, kFrame);  // t = 10.0
    EXPECT_TRUE(TakeEvents().empty());
    // The test holds one reference itself, so a count above one shows that the routine's frame is
    // still alive, although its key left the table and the worker at the stop.
    EXPECT_GT(token.use_count(), 1);
    engine.Step(kFrame);
    EXPECT_EQ(TakeEvents(), Journal{"a(true)"});
    EXPECT_EQ(journal, Journal{"a:begin"});
    EXPECT_EQ(token.use_count(), 1);  // the routine's frame and what it held are gone
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(CoroutineControllerTest, IsCoroutineRunningFromTheReturnOfTheStartCallBeforeTheFirstStep) {
    CoroutineController::StartCoroutine(walker.Hop("h"));
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("WalkerHop"));
    // The routine passed here only supplies its key and is never stepped, so "other:hop" does not
    // reach the journal. The stop below uses a throwaway routine in the same way.
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning(walker.Hop("other")));
    EXPECT_TRUE(journal.empty());  // the first step comes one frame later
    EXPECT_EQ(WorkerKeys(), std::vector<std::string>{"WalkerHop"});

    engine.Step(kFrame);
    EXPECT_EQ(journal, Journal{"h:hop"});
    CoroutineController::StopCoroutine(walker.Hop("other"));
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("WalkerHop"));
    // Without the stop, "h:landed" would follow on the next of these frames.
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(journal, Journal{"h:hop"});
}

TEST_F(CoroutineControllerTest, ARoutineThatEndsCallsBackThenRaisesAndLeavesTableAndWorker) {
    CoroutineController::StartCoroutine(walker.Hop("h"), "hop", false, Callback("h"));
    engine.Step(kFrame);
    EXPECT_EQ(WorkerKeys(), std::vector<std::string>{"hop"});
    // This frame resumes the routine past its yield and it ends. The callback, the finished event
    // and the removal from table and worker all follow within the same frame.
    engine.Step(kFrame);
    EXPECT_EQ(journal, (Journal{"h:hop", "h:landed"}));
    EXPECT_EQ(TakeEvents(), (Journal{"started:hop", "h(false)", "finished:hop:ended"}));
    EXPECT_TRUE(CoroutineController::Coroutines().empty());
    EXPECT_TRUE(WorkerKeys().empty());
}

TEST_F(CoroutineControllerTest, FreeStandingRoutinesShareTheEmptyKeyWhileOtherDefinitionsRunBesideThem) {
    // The journal comes in as a parameter because parameters are copied into the routine's frame,
    // while a lambda's captures stay in the lambda object and are lost if that goes first.
    auto lambda = [](Journal* j) -> Routine {
        j->push_back("lambda");
        co_yield WaitForSeconds{0.5f};
    };
    CoroutineController::StartCoroutine(lambda(&journal));
    CoroutineController::StartCoroutine(scheduler_test::Blink(&journal));  // another definition, same key
    EXPECT_EQ(log.Entries().back().text, "[CoroutineController] : Coroutine ALREADY exists! Key: " + kHint);
    CoroutineController::StartCoroutine(walker.Walk("w", 0.125f));
    CoroutineController::StartCoroutine(walker.Hop("h"));
    EXPECT_EQ(TakeEvents(), (Journal{"started:", "started:WalkerWalk", "started:WalkerHop"}));

    engine.Step(kFrame);
    EXPECT_EQ(journal, (Journal{"lambda", "w:begin", "h:hop"}));

    // The lambda is still in its wait, which would end at 0.625, so the override stops it and
    // gives the empty key to Blink. The Blink refused earlier never ran, hence a single "blink" in
    // the journal.
    CoroutineController::StartCoroutine(scheduler_test::Blink(&journal), true);
    engine.RunFor(1.0, kFrame);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "blink"), 1);
    EXPECT_TRUE(CoroutineController::Coroutines().empty());
}

TEST_F(CoroutineControllerTest, ANullRoutineWithAKeyIsRegisteredAndFinishesOneFrameLater) {
    // An empty routine has nothing to step, but the wrapper still waits its one frame. The
    // coroutine is therefore registered and running until then, and finishes as ended, not as
    // stopped.
    CoroutineController::StartCoroutine(Routine(), "nothing", false, Callback("n"));
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("nothing"));
    EXPECT_EQ(TakeEvents(), Journal{"started:nothing"});
    engine.Step(kFrame);
    EXPECT_EQ(TakeEvents(), (Journal{"n(false)", "finished:nothing:ended"}));

    CoroutineController::StopCoroutine(Routine());  // ignored: no key to stop
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(CoroutineControllerTest, ARoutineThatThrowsEndsAndFreesItsKey) {
    auto failing = [](Journal* j) -> Routine {
        j->push_back("step");
        throw std::runtime_error("broken");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself, before the scheduler had a routine to guard.
        co_return;
    };
    CoroutineController::StartCoroutine(failing(&journal), "fragile", false, Callback("f"));
    engine.Step(kFrame);
    // A throw counts as an end, so the callback gets false and the finished event says ended; the
    // error log alone tells the failure apart.
    EXPECT_EQ(TakeEvents(), (Journal{"started:fragile", "f(false)", "finished:fragile:ended"}));
    EXPECT_TRUE(log.Contains(LogType::Error, "Coroutine FAILED! Key: fragile broken"));
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("fragile"));
    CoroutineController::StartCoroutine(failing(&journal), "fragile");  // the key is free again
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("fragile"));
}

TEST_F(CoroutineControllerTest, StoppingAnUnknownKeyOnlyLogsAnError) {
    CoroutineController::StartCoroutine(walker.Hop("h"));
    CoroutineController::StopCoroutine("ghost");
    // An unknown key raises no finished event and leaves the other coroutines running.
    ASSERT_EQ(log.Count(LogType::Error), 1u);
    EXPECT_EQ(log.Entries().back().text, "[CoroutineController] : Coroutine does NOT exist! Key: ghost");
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("WalkerHop"));
    EXPECT_EQ(TakeEvents(), Journal{"started:WalkerHop"});
}

TEST_F(CoroutineControllerTest, StoppingByRoutineAndKeyUsesTheKeyAlone) {
    EnumeratorExtensions::StartCoroutine(walker.Hop("h"), "custom");
    EnumeratorExtensions::StartCoroutine(walker.Walk("w", 1.0f));
    // This routine's own key would be WalkerWalk, which is running too, yet the given key wins and
    // only "custom" stops. The later call without a key falls back to WalkerWalk.
    EnumeratorExtensions::StopCoroutine(walker.Walk("x", 1.0f), "custom");
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("custom"));
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("WalkerWalk"));
    EnumeratorExtensions::StopCoroutine(walker.Walk("x", 1.0f));
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("WalkerWalk"));
}

TEST_F(CoroutineControllerTest, ARestartAfterAStopRunsWhileTheStoppedWrapperStillWaits) {
    CoroutineController::StartCoroutine(walker.Walk("a", 1.0f), "k", false, Callback("a"));
    engine.Step(kFrame);
    CoroutineController::StopCoroutine("k");
    // The old "a" waits until 1.125 while "b" starts at 0.25 and waits until 2.25, so two wrappers
    // with the key "k" overlap. The end of the first must not remove the entry that now belongs to
    // the second.
    CoroutineController::StartCoroutine(walker.Walk("b", 2.0f), "k", false, Callback("b"));
    engine.RunFor(1.0, kFrame);  // "a"'s wait ends: its end must not touch the new "k"
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("k"));
    engine.RunFor(2.0, kFrame);
    EXPECT_EQ(TakeEvents(), (Journal{"started:k", "finished:k:stopped", "started:k", "a(true)", "b(false)",
                                     "finished:k:ended"}));
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(CoroutineControllerTest, EachWaitTheRoutineYieldsIsHandedToTheEngineUnchanged) {
    struct Case {
        const char* name;
        // A function rather than a ready wait, so the wait is made inside the routine at its first
        // step and its time counts from there.
        std::function<WaitInstruction()> wait;
        double resumesAt;  // first step at 0.125
    };
    bool flag = false;
    // Each expected time is the first step plus the wait: 0.125 + 0.5 = 0.625 for scaled seconds,
    // and 0.125 + 0.25 = 0.375 for the nested routine, which begins in the frame that yields it.
    const Case cases[] = {
        {"next frame", [] { return WaitInstruction(nullptr); }, 0.25},
        {"scaled seconds", [] { return WaitInstruction(WaitForSeconds{0.5f}); }, 0.625},
        {"real seconds", [] { return WaitInstruction(WaitForSecondsRealtime{0.75f}); }, 0.875},
        {"until", [&] { return WaitInstruction(WaitUntil{[&] { return flag; }}); }, 0.5},
        {"nested routine",
         [] { return WaitInstruction([]() -> Routine { co_yield WaitForSeconds{0.25f}; }()); }, 0.375},
    };
    int i = 0;
    for (const Case& c : cases) {
        double resumedAt = -1;
        auto routine = [](std::function<WaitInstruction()> wait, double* at) -> Routine {
            co_yield wait();
            *at = Time::TimeSinceStart();
        };
        // A key of its own for each case, so a routine still running after a failed case cannot
        // block the next start.
        const std::string key = "case" + std::to_string(i++);
        const double start = Time::TimeSinceStart();
        flag = false;
        CoroutineController::StartCoroutine(routine(c.wait, &resumedAt), key);
        // A negative time means not resumed yet. Sixteen frames are two seconds, longer than the
        // longest wait here, so a routine that never resumes fails the comparison instead of
        // hanging the test.
        for (int frame = 0; frame < 16 && resumedAt < 0; ++frame) {
            flag = Time::TimeSinceStart() - start >= 0.375;  // holds from the frame at 0.5 on
            engine.Step(kFrame);
        }
        // Exact comparison works because these times are multiples of 0.125, which a double holds
        // without rounding.
        EXPECT_EQ(resumedAt - start, c.resumesAt) << c.name;
        engine.Step(kFrame);
        EXPECT_FALSE(CoroutineController::IsCoroutineRunning(key)) << c.name;
    }
}

TEST_F(CoroutineControllerTest, TheWorkerIsAPersistentObjectMadeAgainAfterItIsDestroyed) {
    CoroutineWorker& first = CoroutineWorker::Instance();
    EXPECT_EQ(first.gameObject().Name(), "_CoroutineWorker");
    EXPECT_TRUE(first.gameObject().IsPersistent());
    EXPECT_EQ(&CoroutineWorker::Instance(), &first);

    CoroutineController::StartCoroutine(walker.Hop("h"), "survives");
    // The scene changes before the routine's first step. It still runs to its end because the
    // worker that drives it is persistent.
    engine.LoadScene();
    engine.RunFrames(2, kFrame);
    EXPECT_EQ(journal, (Journal{"h:hop", "h:landed"}));

    // Unlike the plain reference, this pointer turns empty once the object is destroyed, which is
    // checked after a frame has passed. From then on "first" must not be used; the next start gets
    // a new worker.
    ObjectPtr<CoroutineWorker> old = &first;
    Destroy(first.gameObject());
    engine.Step(kFrame);
    ASSERT_FALSE(old);
    CoroutineController::StartCoroutine(walker.Hop("again"), "fresh");
    EXPECT_EQ(CoroutineWorker::Instance().ActiveCoroutines(), std::vector<std::string>{"fresh"});
    engine.RunFrames(2, kFrame);
    EXPECT_EQ(journal.back(), "again:landed");
}

TEST_F(CoroutineControllerTest, ListenersMayStartAndStopFromInsideEventsAndCallbacks) {
    // Subscribed after the fixture's listener, so "started:doomed" is noted before the stop raises
    // "finished:doomed:stopped", all within the start call. The callback "d(true)" waits for the
    // wrapper's first frame and so lands after "started:first".
    CoroutineController::CoroutineStarted.Subscribe(+[](KesCoroutine& c) {
        if (c.Key() == "doomed") CoroutineController::StopCoroutine("doomed");
    });
    CoroutineController::StartCoroutine(walker.Hop("d"), "doomed", false, Callback("d"));
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("doomed"));

    // The callback runs before its own coroutine's finished event, so "started:second" comes ahead
    // of "finished:first:ended".
    CoroutineController::StartCoroutine(walker.Hop("first"), "first", false, [this](bool) {
        CoroutineController::StartCoroutine(walker.Hop("second"), "second");
    });
    // "first" hops and lands in frames one and two, "second" in frames three and four; the fifth
    // shows that nothing more follows.
    engine.RunFrames(5, kFrame);
    EXPECT_EQ(journal, (Journal{"first:hop", "first:landed", "second:hop", "second:landed"}));
    EXPECT_EQ(TakeEvents(), (Journal{"started:doomed", "finished:doomed:stopped", "started:first", "d(true)",
                                     "started:second", "finished:first:ended", "finished:second:ended"}));
}
