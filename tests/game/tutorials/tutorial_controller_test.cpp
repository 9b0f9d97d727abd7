// The tutorial layer over the real input surface: the views, their gestures through the UI
// event system, the refusals, the stop at level completion, the hand's timings by speed factor.
#include <gtest/gtest.h>

#include <string>

#include "game/input/input_surface.h"
#include "game/tutorials/tutorial_views.h"
#include "platform/animation/tween.h"
#include "platform/device/screen.h"
#include "platform/ui/event_system.h"
#include "support/engine_fixture.h"

namespace {

class TutorialTest : public EngineTest {
protected:
    EventSystem& events = EventSystem::Current();
    InputController* input = nullptr;
    TutorialLayer layer;
    int completions = 0;

    TutorialTest() {
        Canvas::SetScreenSize({static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())});
        input = &CreateInputSurface();
        layer = CreateTutorialLayer();
        engine.Step(kFrame);
    }

    TutorialController& Controller() { return *layer.controller; }
    void Play(TutorialType type, std::string text = "Clear The Area!", float speed = 1) {
        Controller().Play(
            type, [this] { ++completions; }, std::move(text), speed);
    }
    static bool Shown(const TutorialBase& view) { return view.gameObject().ActiveSelf(); }
    static float HandScale(const TutorialBase& view) { return view.HandImage()->LocalScale().x; }
    static float HandX(const TutorialBase& view) { return view.HandImage()->AnchoredPosition().x; }

    void Tap(Vector2 at = {200, 300}) {
        events.QueuePointerDown(at);
        events.QueuePointerUp(at);
        engine.Step(kFrame);
    }
    // Press and drag past every threshold; the drag is recognised in the next frame, after
    // that frame's check of the tutorial's end, so the end step comes one frame later.
    void Drag() {
        events.QueuePointerDown({200, 300});
        events.QueuePointerMove({200, 360});
        engine.RunFrames(3, kFrame);
    }
    void Release() {
        events.QueuePointerUp({200, 360});
        engine.Step(kFrame);
    }
    // Frames of `seconds / frames` each.
    void Run(double seconds, int frames = 8) { engine.RunFrames(frames, seconds / frames); }
};

TEST_F(TutorialTest, TheTapTutorialShowsItsTextUntilTheFirstPointerDownWhichResetsTheHandAtOnce) {
    Play(TutorialType::Tap);
    TapTutorial& tap = *layer.tap;
    EXPECT_TRUE(Shown(tap));
    EXPECT_EQ(tap.Text()->GetText(), "Clear The Area!");
    EXPECT_EQ(Controller().ActiveTutorial(), &tap);
    Run(0.3);
    ASSERT_LT(HandScale(tap), 0.95f);

    // Heard after the tutorial's own handler, in the same raise.
    float scaleAtTap = 0;
    InputController::PointerDown.Subscribe([&](Vector2) { scaleAtTap = HandScale(tap); });
    Tap();
    EXPECT_FLOAT_EQ(scaleAtTap, 1.0f);
    // The end step ran in the frame of the tap, at its per-frame check.
    EXPECT_FALSE(Shown(tap));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Controller().ActiveTutorial(), nullptr);
    EXPECT_FALSE(Tween::IsTweening(*tap.HandImage()));
    Tap();
    engine.RunFrames(2, kFrame);
    EXPECT_EQ(completions, 1);
}

TEST_F(TutorialTest, TheTapPulseTakesFourTenthsOfASecondEachWayDividedByTheSpeedFactor) {
    for (float speed : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(speed);
        Play(TutorialType::Tap, "Clear The Area!", speed);
        TapTutorial& tap = *layer.tap;
        EXPECT_EQ(tap.SpeedMultiplier(), 1.0f);  // the base always keeps 1
        const double each = 0.4 / speed;
        Run(each * 0.9);
        EXPECT_GT(HandScale(tap), 0.7f);  // exponential in: most of the way comes at the end
        Run(each * 0.1, 1);
        EXPECT_NEAR(HandScale(tap), 0.6f, 1e-3f);
        Run(each);
        EXPECT_NEAR(HandScale(tap), 1.0f, 1e-3f);
        Run(each);
        EXPECT_NEAR(HandScale(tap), 0.6f, 1e-3f);
        Tap();
        ASSERT_EQ(Controller().ActiveTutorial(), nullptr);
    }
}

TEST_F(TutorialTest, TheDragSwingTakesHalfASecondEachWayDividedByTheSpeedFactorUntilADragIsRecognised) {
    for (float speed : {1.0f, 2.0f}) {
        SCOPED_TRACE(speed);
        Play(TutorialType::Drag, "Drag to aim!", speed);
        DragTutorial& drag = *layer.drag;
        const double each = 0.5 / speed;
        // Out to +120 and back, then to -120 and back, and again.
        for (float expected : {120.0f, 0.0f, -120.0f, 0.0f, 120.0f, 0.0f}) {
            Run(each * 0.5, 2);
            EXPECT_NEAR(std::abs(HandX(drag)), 60.0f, 1e-2f);
            Run(each * 0.5, 2);
            EXPECT_NEAR(HandX(drag), expected, 1e-2f);
        }
        Run(each * 0.5, 2);
        ASSERT_NEAR(HandX(drag), -60.0f, 1e-2f);

        Tap();  // a tap is not the gesture
        EXPECT_TRUE(Shown(drag));
        Drag();
        EXPECT_FALSE(Shown(drag));
        EXPECT_EQ(HandX(drag), 0.0f);  // the swing completed where it began
        EXPECT_FALSE(Tween::IsTweening(*drag.HandImage()));
        Release();
        engine.RunFrames(4, kFrame);
        EXPECT_EQ(HandX(drag), 0.0f);
    }
    EXPECT_EQ(completions, 2);
}

TEST_F(TutorialTest, ASecondPlayWhileATutorialRunsIsRefusedAndTheFirstGoesOn) {
    Play(TutorialType::Tap);
    log.Clear();
    Play(TutorialType::Drag, "Drag to aim!");
    EXPECT_TRUE(log.Contains(LogType::Error, "There is a tutorial which is currently running!"));
    EXPECT_EQ(Controller().ActiveTutorial(), layer.tap);
    EXPECT_FALSE(Shown(*layer.drag));
    EXPECT_EQ(layer.tap->Text()->GetText(), "Clear The Area!");
    Tap();
    EXPECT_EQ(completions, 1);
    Drag();
    EXPECT_EQ(completions, 1);  // the refused drag tutorial never ran
}

TEST_F(TutorialTest, ATypeWithoutALiveViewIsRefused) {
    Controller().Tutorials().Remove(TutorialType::Drag);
    Play(TutorialType::Drag);
    EXPECT_TRUE(log.Contains(LogType::Error, "There is not a tutorial with type: type"));
    EXPECT_EQ(Controller().ActiveTutorial(), nullptr);

    log.Clear();
    Destroy(layer.tap->gameObject());
    engine.Step(kFrame);
    Play(TutorialType::Tap);
    EXPECT_TRUE(log.Contains(LogType::Error, "There is not a tutorial with type: type"));
    EXPECT_EQ(completions, 0);
}

TEST_F(TutorialTest, ALevelCompletingWhileTheTutorialShowsEndsItAndALaterPlayIsAcceptedOnceTheEndStepRan) {
    Play(TutorialType::Tap);
    Run(0.5);
    // What the level flow does when the level reports completion.
    Controller().StopActiveTutorial();
    Play(TutorialType::Tap);
    EXPECT_TRUE(log.Contains(LogType::Error, "There is a tutorial which is currently running!"));
    engine.Step(kFrame);
    EXPECT_FALSE(Shown(*layer.tap));
    EXPECT_EQ(completions, 1);
    // The stopped tutorial does not listen on: the next level's tutorial is the only one.
    EXPECT_EQ(InputController::PointerDown.ListenerCount(), 0u);
    log.Clear();
    Play(TutorialType::Tap);
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    EXPECT_TRUE(Shown(*layer.tap));
    EXPECT_EQ(InputController::PointerDown.ListenerCount(), 1u);
    Tap();
    EXPECT_EQ(completions, 2);
}

TEST_F(TutorialTest, StoppingWithoutAnActiveTutorialOnlyWarns) {
    Controller().StopActiveTutorial();
    EXPECT_TRUE(log.Contains(LogType::Warning, "There is not an active tutorial!"));
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    EXPECT_EQ(completions, 0);
}

TEST_F(TutorialTest, AnEmptyTextKeepsTheInstructionOfThePreviousRun) {
    Play(TutorialType::Tap, "Clear The Area!");
    Tap();
    Play(TutorialType::Tap, "");
    EXPECT_EQ(layer.tap->Text()->GetText(), "Clear The Area!");
    Tap();
    Play(TutorialType::Tap, "Tap to fire!");
    EXPECT_EQ(layer.tap->Text()->GetText(), "Tap to fire!");
}

TEST_F(TutorialTest, AViewDestroyedWhilePlayingFreesTheControllerAndLeavesNoHandlerBehind) {
    Play(TutorialType::Tap);
    Destroy(layer.tap->gameObject());
    engine.RunFrames(2, kFrame);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Controller().ActiveTutorial(), nullptr);
    EXPECT_EQ(InputController::PointerDown.ListenerCount(), 0u);
    Tap();  // nobody is left to hear it
    Play(TutorialType::Drag, "Drag to aim!");
    EXPECT_EQ(Controller().ActiveTutorial(), layer.drag);
}

}  // namespace
