// The combo counter: every kill counts and shows, the first of a series included; a series ends
// 15 to 16 real seconds after its last kill, with one countdown however many kills come in, and
// a countdown cut off by the panel closing does not keep later series from ending.
#include "game/screens/combo_controller.h"

#include <gtest/gtest.h>

#include "platform/core/game_object.h"
#include "support/engine_fixture.h"

namespace {

class ComboTest : public EngineTest {
protected:
    GameObject& panel = GameObject::CreateWith<RectTransform>("Panel");
    GameObject& combo = GameObject::CreateWith<RectTransform>("Combo", &panel.transform());
    Text& text = GameObject::CreateWith<RectTransform>("ComboText", &combo.transform()).AddComponent<Text>();
    ComboController& controller =
        combo.AddComponent<ComboController>(ComboController::Definition{.text = &text});

    bool Shown() const { return text.gameObject().ActiveSelf(); }
    void Run(double seconds) { engine.RunFor(seconds, kFrame); }
};

}  // namespace

TEST_F(ComboTest, TheFirstKillOfASeriesIsCountedAndShown) {
    controller.ResetCombo();
    EXPECT_FALSE(Shown());
    controller.OnKill();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(text.GetText(), "x1 COMBO!");
    EXPECT_EQ(controller.ComboCount(), 1);
    controller.OnKill();
    controller.OnKill();
    EXPECT_EQ(text.GetText(), "x3 COMBO!");
}

TEST_F(ComboTest, ASeriesEndsFifteenToSixteenRealSecondsAfterItsLastKill) {
    Time::SetTimeScale(0);  // real time counts
    controller.OnKill();
    Run(10);
    controller.OnKill();
    EXPECT_EQ(text.GetText(), "x2 COMBO!") << "ten seconds later the series goes on";
    Run(14.875);
    EXPECT_TRUE(Shown());
    Run(1.25);
    EXPECT_FALSE(Shown()) << "ended by 16 seconds after the last kill";
    EXPECT_EQ(controller.ComboCount(), 0);
    EXPECT_EQ(text.GetText(), "x0 COMBO!");
    EXPECT_FALSE(controller.OnCountDown());
    controller.OnKill();
    EXPECT_EQ(text.GetText(), "x1 COMBO!") << "a new series, counted from its first kill";
    EXPECT_TRUE(Shown());
    Time::SetTimeScale(1);
}

TEST_F(ComboTest, OnlyOneCountdownRunsHoweverManyKillsComeIn) {
    const size_t before = engine.Routines().RunningCount();
    for (int i = 0; i < 5; ++i) controller.OnKill();
    EXPECT_EQ(engine.Routines().RunningCount(), before + 1);
    Run(3);
    controller.OnKill();
    EXPECT_EQ(engine.Routines().RunningCount(), before + 1);
    Run(17);
    EXPECT_EQ(engine.Routines().RunningCount(), before);
}

TEST_F(ComboTest, AResetWhileTheCountdownRunsHidesAtOnceAndTheNextKillStartsAtOne) {
    controller.OnKill();
    controller.OnKill();
    Run(2.5);
    controller.ResetCombo();
    EXPECT_FALSE(Shown());
    controller.OnKill();  // before the countdown's next tick
    EXPECT_TRUE(Shown());
    EXPECT_EQ(text.GetText(), "x1 COMBO!");
    Run(5);
    EXPECT_TRUE(Shown()) << "the running countdown found the restored time and went on";
    Run(11.5);
    EXPECT_FALSE(Shown());
}

TEST_F(ComboTest, ACountdownCutOffByThePanelClosingLetsLaterSeriesEnd) {
    controller.OnKill();
    Run(1);
    panel.SetActive(false);  // the panel closes: its routines stop
    Run(1);
    panel.SetActive(true);
    controller.ResetCombo();  // the panel's opening
    controller.OnKill();
    EXPECT_TRUE(controller.OnCountDown());
    Run(17);
    EXPECT_FALSE(Shown()) << "the series ended";
    EXPECT_EQ(controller.ComboCount(), 0);
}
