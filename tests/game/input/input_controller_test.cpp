// The input controller driven through the UI event system on the manual clock: taps, the drag
// threshold and its keyed wait, the three direction conventions, the camera's yaw, Toggle and
// Reset, and input that must never leave the press stuck on.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/input/input_surface.h"
#include "platform/core/settings.h"
#include "platform/device/screen.h"
#include "platform/ui/event_system.h"
#include "support/engine_fixture.h"
#include "toolkit/coroutines/coroutine_controller.h"

namespace {

// Plays pointer samples through the UI event system and checks which events the input controller
// raises, with what values and in what order. The fixture subscribes to the controller's static
// events and writes each one to a journal as text, so a test can compare whole sequences. A test
// first creates a surface, then sends samples through Down, Move and Up, each of which runs one
// frame. Extra frames afterwards give the threshold wait time to act, or to prove that it has
// stopped. Text prints numbers in their shortest form, so 100 is "100" and a half is "0.5".
std::string Text(Vector2 v) { return fmt::format("({:g},{:g})", v.x, v.y); }
std::string Text(Vector3 v) { return fmt::format("({:g},{:g},{:g})", v.x, v.y, v.z); }

// Stands in for a weapon: counts the frames in which it would fire.
class Trigger final : public Behaviour {
public:
    int shots = 0;

protected:
    // Polls the static press state instead of listening for events, so a press left on shows up as
    // a count that keeps growing.
    void Update() override {
        if (InputController::IsPressed()) ++shots;
    }
};

class InputControllerTest : public EngineTest {
protected:
    std::vector<std::string> journal;  // every input event, in order
    std::vector<EventSubscription> subscriptions;
    EventSystem& events = EventSystem::Current();

    // Recording starts before a test creates its surface, so events raised as early as the
    // controller's first frame reach the journal. The canvas takes the screen's own size, which
    // keeps pointer positions and canvas coordinates on one scale.
    InputControllerTest() {
        Canvas::SetScreenSize({static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())});
        Record();
    }
    // The events are static and outlive the fixture, while the recorded handlers capture this.
    // Without the clearing, the next test's events would call into a destroyed journal. An event
    // added to Record needs its Clear here as well.
    ~InputControllerTest() override {
        InputController::Pressed.Clear();
        InputController::PointerDown.Clear();
        InputController::PointerUp.Clear();
        InputController::DragBegin.Clear();
        InputController::Dragging.Clear();
        InputController::DragInProgress.Clear();
        InputController::ScaledDragging.Clear();
        InputController::DragEnd.Clear();
    }

    // Call this before the first sample: it creates the catcher that presses land on and runs the
    // controller's first frame.
    InputController& Surface(InputType type) {
        InputController& input = CreateInputSurface({.inputType = type});
        engine.Step(kFrame);  // its first frame: the screen centre is taken
        return input;
    }

    // A handler's text holds its arguments in order. Dragging gives the position and then the step
    // since the last sample, and DragInProgress gives the world direction and then the raw screen
    // offset. PointerUp and DragEnd are written without values.
    void Record() {
        InputController::Pressed.Subscribe(
            [this](bool on) { journal.push_back(fmt::format("Pressed({})", on)); });
        InputController::PointerDown.Subscribe(
            [this](Vector2 p) { journal.push_back("PointerDown" + Text(p)); });
        InputController::PointerUp.Subscribe([this] { journal.push_back("PointerUp"); });
        InputController::DragBegin.Subscribe([this](Vector3 p) { journal.push_back("DragBegin" + Text(p)); });
        InputController::Dragging.Subscribe(
            [this](Vector2 p, Vector2 d) { journal.push_back("Dragging" + Text(p) + Text(d)); });
        InputController::DragInProgress.Subscribe([this](Vector3 world, Vector3 raw) {
            journal.push_back("DragInProgress" + Text(world) + Text(raw));
        });
        InputController::ScaledDragging.Subscribe(
            [this](Vector3 s) { journal.push_back("ScaledDragging" + Text(s)); });
        InputController::DragEnd.Subscribe([this](const PointerEventData&) { journal.push_back("DragEnd"); });
    }

    // One pointer sample, handled in the next frame's input stage.
    void Down(Vector2 p) {
        events.QueuePointerDown(p);
        engine.Step(kFrame);
    }
    // One sample per frame keeps moves apart, so each can be matched with the events of its own
    // frame.
    void Move(Vector2 p) {
        events.QueuePointerMove(p);
        engine.Step(kFrame);
    }
    void Up(Vector2 p) {
        events.QueuePointerUp(p);
        engine.Step(kFrame);
    }

    // Matches only at the start of an entry. That is why "Dragging" doesn't match
    // "ScaledDragging(0.25,0.5,0)", which the scaled test depends on.
    bool Has(const std::string& prefix) const {
        return std::any_of(journal.begin(), journal.end(),
                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }
    // Returns the journal's size when nothing matches, which is larger than any real index. Check
    // with Has first where a missing entry could make a comparison pass.
    size_t IndexOf(const std::string& prefix) const {
        auto it = std::find_if(journal.begin(), journal.end(),
                               [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        return static_cast<size_t>(it - journal.begin());
    }
    // The wait is looked up by its static key and not through a controller, so no instance is
    // needed to ask.
    static bool WaitRunning() {
        return CoroutineController::IsCoroutineRunning(InputController::WaitJoystickCoroutineKey);
    }
};

TEST_F(InputControllerTest, ATapRaisesPointerDownPressedPointerUpReleasedAndNoDragEvent) {
    Surface(InputType::LocalJoystick);
    Down({100, 200});
    EXPECT_TRUE(InputController::IsPressed());
    Up({100, 200});
    // The extra frames would let a late drag event appear, and the comparison below covers the
    // whole journal.
    engine.RunFrames(3, kFrame);
    EXPECT_FALSE(InputController::IsPressed());
    EXPECT_EQ(journal, (std::vector<std::string>{"PointerDown(100,200)", "Pressed(true)", "PointerUp",
                                                 "Pressed(false)"}));
}

TEST_F(InputControllerTest, ADragThatStaysWithinTheThresholdRaisesNoDragEventsAndItsWaitStopsOnRelease) {
    Settings::Set("screen.dpi", 4000);  // 20 pixels; the event system starts a drag at 10
    InputController& input = Surface(InputType::LocalJoystick);
    Down({100, 100});
    Move({115, 100});
    // 19 pixels from the press, but about 24 from the previous sample. Staying below the threshold
    // of 20 therefore depends on measuring from the press point.
    Move({100, 119});
    EXPECT_TRUE(WaitRunning());
    Up({100, 119});
    EXPECT_FALSE(WaitRunning());
    engine.RunFrames(4, kFrame);
    EXPECT_FALSE(Has("DragBegin"));
    EXPECT_FALSE(Has("Dragging"));
    EXPECT_FALSE(Has("DragInProgress"));
    // The event system began its own drag at 15 pixels, so its end is still reported although the
    // controller raised no begin.
    EXPECT_EQ(journal.back(), "DragEnd");
    EXPECT_TRUE(input.Idle());
}

TEST_F(InputControllerTest,
       AJoystickDragRaisesDraggingFromTheUpdateThatPassesTheThresholdAndDragBeginOnceAFrameLater) {
    InputController& input = Surface(InputType::LocalJoystick);
    Down({100, 100});
    events.QueuePointerMove({100, 130});
    engine.Step(kFrame);
    // The offset of 30 pixels up the screen becomes 30 along world z, while the raw value keeps it
    // in y. DragBegin is absent because the wait hasn't yet run since the threshold was passed.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"PointerDown(100,100)", "Pressed(true)", "Dragging(100,130)(0,30)",
                                        "DragInProgress(0,0,30)(0,30,0)"}));
    engine.Step(kFrame);  // the wait sees the threshold passed
    // DragBegin carries the press point (100, 100), not the position (100, 130) that the pointer
    // has reached by now.
    EXPECT_EQ(journal.back(), "DragBegin(100,100,0)");
    EXPECT_FALSE(input.Idle());
    Move({110, 150});
    Move({130, 150});
    Up({130, 150});
    EXPECT_EQ(
        std::count_if(journal.begin(), journal.end(), [](auto& e) { return e.rfind("DragBegin", 0) == 0; }),
        1);
    // The release of a drag ends in a fixed order: PointerUp, Pressed(false), DragEnd.
    EXPECT_EQ(journal[journal.size() - 3], "PointerUp");
    EXPECT_EQ(journal.back(), "DragEnd");
    EXPECT_TRUE(input.Idle());
}

TEST_F(InputControllerTest, ScreenSpaceDragsRaiseDraggingAtOnceEvenBeforeDragBegin) {
    Settings::Set("screen.dpi", 4000);
    Surface(InputType::ScreenSpace);
    Down({270, 480});  // the screen centre
    Move({282, 480});  // a drag for the event system, not yet past the controller's threshold
    // The offset is 282 - 270 = 12 pixels. That is past the event system's 10 but short of the
    // controller's 20 at this setting, so a joystick surface would still be silent here.
    EXPECT_EQ(journal.back(), "DragInProgress(12,0,0)(12,0,0)");
    EXPECT_EQ(journal[journal.size() - 2], "Dragging(282,480)(12,0)");
    Move({270, 530});
    // The move is 50 pixels from the centre and passes the threshold. The additional frame lets
    // the wait notice it and raise DragBegin.
    engine.Step(kFrame);
    ASSERT_TRUE(Has("DragBegin(270,480,0)"));
    EXPECT_LT(IndexOf("Dragging"), IndexOf("DragBegin"));
}

TEST_F(InputControllerTest, ScaledScreenSpaceRaisesOnlyScaledDraggingAndAlsoWhileSwitchedOff) {
    InputController& input = Surface(InputType::ScaledScreenSpace);
    Down({54, 96});
    Move({135, 480});
    // The value is the pointer's position as a share of the 540 by 960 screen: 135 / 540 = 0.25
    // and 480 / 960 = 0.5. The press point plays no part in it.
    EXPECT_EQ(journal.back(), "ScaledDragging(0.25,0.5,0)");
    input.Toggle(false);
    Move({405, 960});
    EXPECT_EQ(journal.back(), "ScaledDragging(0.75,1,0)");
    engine.RunFrames(2, kFrame);
    EXPECT_FALSE(Has("Dragging"));
    EXPECT_FALSE(Has("DragInProgress"));
}

TEST_F(InputControllerTest, TheCameraYawTurnsAnUpwardDragIntoTheWorldDirectionItFaces) {
    struct Case {
        Vector3 cameraEuler;
        Vector3 world;  // for a drag 40 pixels up the screen
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 40}},    {{0, 90, 0}, {40, 0, 0}},
        {{35, 90, 0}, {40, 0, 0}},  // looking down at the field does not change the yaw
        {{0, 180, 0}, {0, 0, -40}}, {{0, 270, 0}, {-40, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.cameraEuler));
        // A scene load for each case keeps the previous case's camera from deciding the yaw.
        engine.LoadScene();
        GameObject& camera = GameObject::Create("Main Camera");
        camera.transform().SetEulerAngles(c.cameraEuler);
        camera.AddComponent<Camera>();
        Surface(InputType::LocalJoystick);
        Vector3 world{}, raw{};
        // This handler captures the loop's local variables, so it must be unsubscribed before the
        // iteration ends. It keeps only the latest values.
        const EventSubscription s = InputController::DragInProgress.Subscribe([&](Vector3 w, Vector3 r) {
            world = w;
            raw = r;
        });
        Down({200, 300});
        Move({200, 340});
        Up({200, 340});
        InputController::DragInProgress.Unsubscribe(s);
        // The rotation goes through trigonometry and gets a tolerance. The raw offset isn't turned
        // by the camera, so it is compared exactly.
        EXPECT_NEAR(world.x, c.world.x, 1e-3f);
        EXPECT_NEAR(world.y, c.world.y, 1e-3f);
        EXPECT_NEAR(world.z, c.world.z, 1e-3f);
        EXPECT_EQ(raw, (Vector3{0, 40, 0}));
    }
}

TEST_F(InputControllerTest, TogglingOffDuringADragStopsTheWaitSoNoDragBeginFollows) {
    InputController& input = Surface(InputType::LocalJoystick);
    Down({100, 100});
    events.QueuePointerMove({100, 140});
    engine.Step(kFrame);
    // The 40 pixels are already past the threshold, but the wait acts a frame later. Switching off
    // has to fall in this gap for the test to mean anything.
    ASSERT_TRUE(WaitRunning());
    input.Toggle(false);
    EXPECT_FALSE(WaitRunning());
    EXPECT_FALSE(input.RaycastCatcher()->gameObject().ActiveSelf());
    Move({100, 160});
    engine.RunFrames(3, kFrame);
    EXPECT_FALSE(Has("DragBegin"));
    EXPECT_EQ(journal.back(), "DragInProgress(0,0,40)(0,40,0)");  // the last update before the switch
    // Toggle(false) stops the drag events but leaves the press on. Reset, tested below, is the
    // call that also releases it.
    EXPECT_TRUE(InputController::IsPressed());
}

TEST_F(InputControllerTest,
       TogglingBackOnWhilePressedReplaysTheLastBeginAndRaisesDragBeginBeforeTheNextDragging) {
    InputController& input = Surface(InputType::LocalJoystick);
    Down({100, 100});
    Move({100, 140});
    engine.Step(kFrame);
    ASSERT_EQ(journal.back(), "DragBegin(100,100,0)");
    input.Toggle(false);
    Move({100, 180});
    // The move to y = 180 was made while switched off. The journal is emptied so that the next
    // comparison holds only what Toggle(true) raises by itself, without a frame in between.
    journal.clear();

    input.Toggle(true);
    EXPECT_TRUE(input.RaycastCatcher()->gameObject().ActiveSelf());
    // The begin event was taken when the drag started (40 pixels up, one move from the press).
    EXPECT_EQ(journal,
              (std::vector<std::string>{"Dragging(100,140)(0,40)", "DragInProgress(0,0,40)(0,40,0)"}));
    journal.clear();
    Move({100, 200});
    // The step is 200 - 180 = 20, because the event system kept following the pointer while the
    // controller was off. The offset is still counted from the press: 200 - 100 = 100.
    EXPECT_EQ(journal, (std::vector<std::string>{"DragBegin(100,100,0)", "Dragging(100,200)(0,20)",
                                                 "DragInProgress(0,0,100)(0,100,0)"}));
    Move({100, 210});
    // The previous move left three entries, at 0 to 2. A second DragBegin would take index 3 and
    // push this Dragging back.
    EXPECT_EQ(journal[3], "Dragging(100,210)(0,10)");  // DragBegin only once
}

TEST_F(InputControllerTest, ResetWhileAFingerIsDownReleasesThePressSoTheWeaponsStopAndSwitchesInputOff) {
    InputController& input = Surface(InputType::LocalJoystick);
    Trigger& trigger = GameObject::Create("weapon").AddComponent<Trigger>();
    Down({100, 100});
    engine.RunFrames(3, kFrame);
    const int shots = trigger.shots;
    // A lower bound, because whether the press frame itself counts isn't what this test is about.
    EXPECT_GE(shots, 3);

    input.Reset();
    // No frame has run since the call, so Reset raises the release itself and doesn't leave it to
    // the next update.
    EXPECT_EQ(journal.back(), "Pressed(false)");
    EXPECT_FALSE(InputController::IsPressed());
    EXPECT_FALSE(input.Active());
    EXPECT_FALSE(input.RaycastCatcher()->gameObject().ActiveSelf());
    Move({100, 160});
    engine.RunFrames(3, kFrame);
    // The count matches the one taken before Reset, so the weapon didn't fire in any of the four
    // frames after it.
    EXPECT_EQ(trigger.shots, shots);
    EXPECT_FALSE(Has("Dragging"));

    Up({100, 160});  // the release still reports, and only as Pressed
    EXPECT_EQ(journal.back(), "Pressed(false)");
    EXPECT_FALSE(Has("PointerUp"));
}

TEST_F(InputControllerTest, PointerPositionsOutsideTheWindowNeverLeaveThePressOn) {
    Surface(InputType::LocalJoystick);
    Trigger& trigger = GameObject::Create("weapon").AddComponent<Trigger>();
    // A press outside the window hits no surface.
    Down({-40, 5000});
    Up({-40, 5000});
    EXPECT_TRUE(journal.empty());
    // A drag that leaves the window and is released outside still releases.
    Down({100, 100});
    // The press began on the surface, so its release is still delivered there, however far outside
    // the pointer ends up.
    Move({-300, 2000});
    Up({-900, -900});
    EXPECT_FALSE(InputController::IsPressed());
    EXPECT_TRUE(Has("Pressed(false)"));
    const int shots = trigger.shots;
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(trigger.shots, shots);
}

TEST_F(InputControllerTest, ASecondPressWhileOneIsDownIsAMoveAndOneReleaseEndsThePress) {
    Surface(InputType::LocalJoystick);
    Down({100, 100});
    Down({300, 300});  // another finger, as far as the event system is told
    Up({300, 300});
    engine.RunFrames(2, kFrame);
    // The jump from (100, 100) to (300, 300) is about 283 pixels, so it counts as a drag. That is
    // why DragEnd closes the journal after a single release.
    EXPECT_FALSE(InputController::IsPressed());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Pressed(true)"), 1);
    EXPECT_EQ(journal.back(), "DragEnd");
}

TEST_F(InputControllerTest, AScreenWithoutDotsPerInchTakesTheDefaultThresholdAndSaysSoOnce) {
    KesLog::SetDebugModeOn(true);
    Settings::Set("screen.dpi", 0);
    events.SetDragThreshold(0);  // every move reaches the controller
    Surface(InputType::LocalJoystick);
    Down({100, 100});
    Move({100, 100.5f});  // within 0.005 inch at 160 dots per inch (0.8 pixels)
    EXPECT_FALSE(Has("Dragging"));
    Move({100, 101});
    // One pixel exceeds the 0.8 pixel threshold. The step of 0.5 is counted from the previous
    // sample at 100.5, although that sample raised no event.
    EXPECT_TRUE(Has("Dragging(100,101)(0,0.5)"));
    Up({100, 101});
    // A second press and drag goes through the same fallback, giving the warning a chance to be
    // repeated. The count below must stay at 1.
    Down({100, 100});
    Move({100, 100.5f});
    Up({100, 100.5f});
    size_t warnings = 0;
    for (const auto& e : log.Entries())
        if (e.type == LogType::Warning && e.text.find("dots per inch") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1u);
    EXPECT_TRUE(
        log.Contains(LogType::Warning, "[InputController] [OnDrag]: the screen reports 0 dots per inch"));
}

TEST_F(InputControllerTest, DestroyingTheControllerMidDragReleasesThePressAndItsWaitRaisesNothing) {
    Settings::Set("screen.dpi", 4000);
    InputController& input = Surface(InputType::LocalJoystick);
    Down({100, 100});
    // 15 pixels lies between the event system's 10 and the controller's 20, so the drag has begun
    // while its wait has nothing to report yet.
    Move({100, 115});  // a drag whose wait is still running
    ASSERT_TRUE(WaitRunning());
    Destroy(input.gameObject());
    engine.Step(kFrame);  // gone at the end of this frame
    // 40 pixels from the press would satisfy the wait, so a wait that outlived its controller
    // would raise DragBegin in the frames that follow.
    Move({100, 140});
    engine.RunFrames(3, kFrame);
    EXPECT_FALSE(InputController::IsPressed());
    EXPECT_EQ(journal.back(), "Pressed(false)");
    EXPECT_FALSE(Has("DragBegin"));
    // The late release reaches no controller, and the static press state has to stay off
    // regardless.
    Up({100, 140});
    EXPECT_FALSE(InputController::IsPressed());
}

}  // namespace
