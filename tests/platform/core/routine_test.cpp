// Routines: each wait kind resumes on the right frame, stops free the routine, names are
// taken from the routine's definition.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

struct Host : Behaviour {};

// An engine must exist before this is called; the tests get one from their fixture or create their
// own first.
Host& MakeHost(const char* name = "host") { return GameObject::Create(name).AddComponent<Host>(); }

// Counts live instances, so a test can see a stopped routine's captures were freed.
struct Counted {
    static inline int live = 0;
    Counted() { ++live; }
    // Because a copy constructor is declared there is no implicit move, so moving an instance into
    // a coroutine frame also runs this and the count stays exact.
    Counted(const Counted&) { ++live; }
    ~Counted() { --live; }
};

// The frame (1-based) on which the routine took its step after the wait; 0 = never.
Routine WaitOnce(WaitInstruction wait, int64_t* resumedAt) {
    // The line after the yield runs only on resumption, so it records the frame in which the wait
    // ended. The caller sets the target to 0 beforehand and must keep it alive while the routine
    // can run.
    co_yield std::move(wait);
    *resumedAt = Time::FrameCount();
}

struct Owner {
    Routine Blink() { co_yield nullptr; }
    Routine Fade(int) { co_return; }
};
Routine FreeStanding() { co_return; }

}  // namespace

TEST_F(EngineTest, EachWaitResumesOnItsFrame) {
    // Frames of 0.125 s; the wait starts before frame 1. Time scale 1.
    bool flag = false;
    // Expects one poll per frame: in frame 1 left drops from 2 to 1 and the wait goes on, in frame
    // 2 it drops to 0 and the wait ends. An additional poll at the start would end it a frame
    // early.
    struct TwoFrames : CustomYieldInstruction {
        int left = 2;
        bool KeepWaiting() override { return --left > 0; }
    };
    // Holds a pointer to the test's flag, so the operation turns done the moment the loop below
    // sets it.
    struct Done : AsyncOperation {
        bool* flag;
        explicit Done(bool* f) : flag(f) {}
        bool IsDone() const override { return *flag; }
    };
    struct Case {
        const char* name;
        // A factory, so each wait is built just before its routine starts.
        std::function<WaitInstruction()> wait;
        int64_t expectedFrame;
    };
    // Timed waits divide by the frame length: 0.5 / 0.125 gives frame 4 and 0.25 / 0.125 gives
    // frame 2. The flag waits end in frame 3, when the flag is set. The nested routine finishes in
    // frame 2 and its waiter goes on in that same frame.
    const std::vector<Case> cases = {
        {"null", [] { return WaitInstruction(nullptr); }, 1},
        {"next frame", [] { return WaitInstruction(NextFrame{}); }, 1},
        {"seconds 0", [] { return WaitInstruction(WaitForSeconds{0}); }, 1},
        {"seconds 0.5", [] { return WaitInstruction(WaitForSeconds{0.5f}); }, 4},
        {"real seconds 0.25", [] { return WaitInstruction(WaitForSecondsRealtime{0.25f}); }, 2},
        {"until flag", [&] { return WaitInstruction(WaitUntil{[&] { return flag; }}); }, 3},
        {"while not flag", [&] { return WaitInstruction(WaitWhile{[&] { return !flag; }}); }, 3},
        {"fixed step", [] { return WaitInstruction(WaitForFixedUpdate{}); }, 1},
        {"end of frame", [] { return WaitInstruction(WaitForEndOfFrame{}); }, 1},
        {"custom", [] { return WaitInstruction(TwoFrames{}); }, 2},
        {"async", [&] { return WaitInstruction(std::make_shared<Done>(&flag)); }, 3},
        {"nested routine",
         [] { return WaitInstruction([]() -> Routine { co_yield WaitForSeconds{0.25f}; }()); }, 2},
    };
    auto& host = MakeHost();
    // Sized up front and not resized afterwards, because the running routines hold pointers to its
    // elements.
    std::vector<int64_t> resumed(cases.size(), 0);
    for (size_t i = 0; i < cases.size(); ++i) host.StartCoroutine(WaitOnce(cases[i].wait(), &resumed[i]));
    // Six frames run past the latest expected one, so a late resumption shows up as a wrong number
    // and not as 0.
    for (int frame = 1; frame <= 6; ++frame) {
        if (frame == 3) flag = true;  // set by input before this frame's routines run
        engine.Step(kFrame);
    }
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(resumed[i], cases[i].expectedFrame) << cases[i].name;
}

TEST(Routines, ScaledAndRealWaitsFollowTheirClocks) {
    struct Case {
        float timeScale;
        bool real;
        int64_t expectedFrame;  // frames of 0.25 s; wait of 1 s
    };
    // At scale 0.5 a frame of 0.25 s adds 0.125 s of scaled time, so one second takes 8 frames. At
    // scale 0 scaled time stands still and the result stays 0, while the real wait still takes 4.
    // The ten frames run below leave room for the slowest case.
    for (const Case c :
         std::vector<Case>{{1, false, 4}, {0.5f, false, 8}, {0, false, 0}, {0, true, 4}, {0.5f, true, 4}}) {
        Engine fresh;  // each case on a clean clock
        Time::SetTimeScale(c.timeScale);
        int64_t resumed = 0;
        WaitInstruction wait =
            c.real ? WaitInstruction(WaitForSecondsRealtime{1}) : WaitInstruction(WaitForSeconds{1});
        MakeHost().StartCoroutine(WaitOnce(wait, &resumed));
        fresh.RunFrames(10, 0.25);
        EXPECT_EQ(resumed, c.expectedFrame) << "scale " << c.timeScale << (c.real ? " real" : " scaled");
    }
}

TEST_F(EngineTest, FirstStepRunsInTheStartCall) {
    int steps = 0;
    auto& host = MakeHost();
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine
    // frame, while captures stay in the lambda object, which is gone once this statement ends.
    Coroutine c = host.StartCoroutine([](int* count) -> Routine {
        ++*count;
        co_yield nullptr;
        ++*count;
    }(&steps));
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(c.IsRunning());
    engine.Step(kFrame);
    EXPECT_EQ(steps, 2);
    // The second step ran off the end of the body, which finishes the routine in that same frame.
    EXPECT_FALSE(c.IsRunning());
}

TEST(Routines, StoppedRoutinesTakeNoStepAndFreeTheirCaptures) {
    enum class How { Handle, Destroy, Deactivate, DisableIsNotEnough };
    for (How how : {How::Handle, How::Destroy, How::Deactivate, How::DisableIsNotEnough}) {
        Engine fresh;
        int steps = 0;
        auto& host = MakeHost();
        // The loop has no end of its own, so only a stop can finish it. The unnamed Counted lives
        // in the coroutine frame, and its count falls to zero only when that frame is destroyed.
        Coroutine c = host.StartCoroutine([](int* count, Counted) -> Routine {
            for (;;) {
                co_yield nullptr;
                ++*count;
            }
        }(&steps, Counted{}));
        // The temporaries of the start call are already gone, which leaves the one copy inside the
        // coroutine frame.
        EXPECT_EQ(Counted::live, 1);
        fresh.Step(0.125);
        // The totals below build on this first step, so the test ends here if it did not happen.
        ASSERT_EQ(steps, 1);
        switch (how) {
            case How::Handle:
                host.StopCoroutine(c);
                break;
            case How::Destroy:
                Destroy(&host.gameObject());
                break;
            case How::Deactivate:
                host.gameObject().SetActive(false);
                break;
            case How::DisableIsNotEnough:
                host.SetEnabled(false);
                break;
        }
        fresh.RunFrames(3, 0.125);
        if (how == How::DisableIsNotEnough) {
            // One step before the switch and three after it: a disabled component keeps its
            // routines running.
            EXPECT_EQ(steps, 4);
            EXPECT_TRUE(c.IsRunning());
            // Stops the surviving routine, so the check for freed captures below holds for this
            // case as well.
            host.StopAllCoroutines();
        } else {
            // A destroy is deferred to the end of the frame it was asked in.
            EXPECT_EQ(steps, how == How::Destroy ? 2 : 1) << static_cast<int>(how);
            EXPECT_FALSE(c.IsRunning());
        }
        EXPECT_EQ(Counted::live, 0) << static_cast<int>(how);
    }
}

TEST_F(EngineTest, RoutineMayStopItselfWhileRunning) {
    auto& host = MakeHost();
    Coroutine self;
    int after = 0;
    // StartCoroutine runs the first step before self is assigned, so the routine has to yield once
    // before it reads the handle through the pointer. By the next frame the handle is filled in.
    self = host.StartCoroutine([](Host* h, Coroutine* routine, int* reached) -> Routine {
        co_yield nullptr;
        h->StopCoroutine(*routine);  // the frame is freed once this step suspends
        co_yield nullptr;
        ++*reached;
    }(&host, &self, &after));
    engine.RunFrames(3, kFrame);
    // The stop let the current step run on to its next yield, but the code behind that yield was
    // not reached.
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(self.IsRunning());
}

TEST_F(EngineTest, StartOnAnInactiveObjectIsRefused) {
    auto& host = MakeHost();
    host.gameObject().SetActive(false);
    Coroutine c = host.StartCoroutine(FreeStanding());
    // The refused start gives back an empty handle and an error in the log; nothing is thrown.
    EXPECT_FALSE(c);
    EXPECT_TRUE(log.Contains(LogType::Error, "inactive"));
}

TEST_F(EngineTest, WaitingForAnotherCoroutineEndsWithIt) {
    auto& host = MakeHost();
    Coroutine slow = host.StartCoroutine([]() -> Routine { co_yield WaitForSeconds{0.5f}; }());
    int64_t resumed = 0;
    // The handle itself serves as the wait. The half second of the slow routine ends in frame 4 at
    // 0.125 s a frame.
    host.StartCoroutine(WaitOnce(slow, &resumed));
    engine.RunFrames(6, kFrame);
    EXPECT_EQ(resumed, 4);  // started after slow, so checked after it in the same frame
}

TEST_F(EngineTest, ExceptionInARoutineIsLoggedAndEndsIt) {
    auto& host = MakeHost();
    Coroutine c = host.StartCoroutine([]() -> Routine {
        co_yield nullptr;
        throw std::runtime_error("boom");
    }());
    // The exception must not leave Step, or the checks below would never be reached.
    engine.Step(kFrame);
    EXPECT_FALSE(c.IsRunning());
    EXPECT_TRUE(log.Contains(LogType::Error, "boom"));
}

TEST(RoutineNames, OwnerAndDefinitionComeFromTheDefinition) {
    Owner o;
    // None of these routines is passed to StartCoroutine, so their names can be read before any
    // start.
    Routine a = o.Blink(), b = o.Blink(), c = o.Fade(3), free = FreeStanding();
    Routine lambda = []() -> Routine { co_return; }();
    EXPECT_EQ(a.OwnerClass(), "Owner");
    EXPECT_EQ(a.Definition(), "Blink");
    // Two calls of the same definition must give the same name, since it belongs to the code and
    // not to the call.
    EXPECT_EQ(a.OwnerClass() + a.Definition(), b.OwnerClass() + b.Definition());
    EXPECT_EQ(c.Definition(), "Fade");
    EXPECT_EQ(free.OwnerClass(), "");
    EXPECT_EQ(free.Definition(), "FreeStanding");
    EXPECT_EQ(lambda.OwnerClass(), "");
    EXPECT_EQ(Routine().OwnerClass(), "");
    // Names given by hand replace the ones taken from the definition.
    Routine named = FreeStanding().Named("Factory", "Made");
    EXPECT_EQ(named.OwnerClass() + named.Definition(), "FactoryMade");
}

TEST(RoutineNames, SignatureParsingTable) {
    struct Case {
        const char* signature;
        const char* object;
        const char* owner;
        const char* definition;
    };
    // The owner is filled in only when the object type matches the scope before the function name.
    // For "ns::Free(Owner&)" the object is merely the first parameter and ns is a namespace, so
    // the owner stays empty. Namespaces and template arguments are dropped, as in "Box<int>" to
    // "Box". The last row has parentheses in its return type, so the first one found need not open
    // the parameter list.
    const Case cases[] = {
        {"Routine ConfettiBehaviour::LaunchConfettis()", "ConfettiBehaviour", "ConfettiBehaviour",
         "LaunchConfettis"},
        {"Routine game::Level::Run(int, float) const", "game::Level", "Level", "Run"},
        {"Routine Box<T>::Open() [with T = int]", "Box<int>", "Box", "Open"},
        {"Routine ns::Free(Owner&)", "Owner", "", "Free"},
        {"Routine Free()", nullptr, "", "Free"},
        {"main()::<lambda()>", "main()::<lambda()>", "", ""},
        {"Routine {anonymous}::Owner::Blink()", "{anonymous}::Owner", "Owner", "Blink"},
        {"std::function<void()> odd::Thing::Go(std::pair<int, int>)", "odd::Thing", "Thing", "Go"},
    };
    for (const Case& c : cases) {
        RoutineInfo info = ParseRoutineSignature(c.signature, c.object);
        EXPECT_EQ(info.ownerClass, c.owner) << c.signature;
        EXPECT_EQ(info.definition, c.definition) << c.signature;
    }
}
