// Popup views: the scale animations and the close button that works only while fully open.
#include <gtest/gtest.h>

#include "support/navigation_fixture.h"

// Follows a popup's view from opening to closing in steps of 0.125 seconds, so that a check can
// fall in the middle of an animation. The popup grows from scale 0.3 to 1, reports itself opened
// and then shows its close button; closing hides the button first and shrinks the popup back.
// Closing early skips the opened report, and the close callback gets the outcome once.
TEST_F(NavigationTest, APopupScalesInForThreeTenthsAndShowsItsCloseButtonOnlyThen) {
    int opened = 0;
    popupA->Opened.Subscribe([&] { ++opened; });
    scene.popups->Open(NavTypes::A);
    Button* button = popupA->CloseButton();
    EXPECT_EQ(popupA->transform().LocalScale(), Vector3(0.3f));
    EXPECT_FALSE(button->gameObject().ActiveSelf());
    engine.RunFor(0.25, 0.125);
    EXPECT_EQ(opened, 0);
    button->OnClick.Raise();  // a click during the opening finds no listener
    popupA->CloseButtonClicked();
    EXPECT_EQ(ActivePopup(), NavTypes::A);
    // This step brings the total to 0.375 seconds, past the three tenths that 0.25 had not
    // reached.
    engine.Step(0.125);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(popupA->transform().LocalScale(), Vector3(1.0f));
    EXPECT_TRUE(button->gameObject().ActiveSelf());

    button->OnClick.Raise();
    EXPECT_FALSE(button->gameObject().ActiveSelf());
    engine.Step(0.125);
    EXPECT_TRUE(Shown(popupA));  // still scaling out
    engine.Step(0.125);
    EXPECT_FALSE(Shown(popupA));
    EXPECT_EQ(popupA->transform().LocalScale(), Vector3(0.3f));
    EXPECT_EQ(ActivePopup(), "");
}

TEST_F(NavigationTest, APopupClosedDuringItsOpeningNeverReportsItselfOpened) {
    scene.popups->Register(NavTypes::A);
    scene.popups->Register(NavTypes::B, NavigationType::Queue);
    engine.RunFor(0.375, 0.125);  // A has started scaling in
    ASSERT_EQ(ActivePopup(), NavTypes::A);
    scene.popups->Close();
    Settle();
    EXPECT_EQ(ActivePopup(), NavTypes::B);
    // The list holds B alone, so A's interrupted opening left no record.
    EXPECT_EQ(openedPopups, std::vector<std::string>{NavTypes::B});
    EXPECT_FALSE(popupA->CloseButton()->gameObject().ActiveSelf());
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(NavigationTest, ClosingAPopupCallsItsCloseCallbackWithTheOutcomeOnce) {
    auto params = std::make_shared<PopupParams>(NavTypes::A);
    std::vector<bool> outcomes;
    params->CloseCallback = [&](bool success) { outcomes.push_back(success); };
    scene.popups->Register(params);
    Settle();
    scene.popups->Close();
    Settle();
    // One entry shows that the callback ran once, and its value is false for a plain Close.
    EXPECT_EQ(outcomes, std::vector<bool>{false});
}
