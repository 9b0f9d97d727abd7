// The static root: managers found in the scene, and the back key.
#include <gtest/gtest.h>

#include "platform/device/app.h"
#include "platform/device/input.h"
#include "support/navigation_fixture.h"

// Checks that Nav returns the scene's managers and that its back-key rule acts on them. One press
// can both close a popup and leave the current panel for the main menu, while on the main menu a
// second press soon after the first asks to quit. Most tests call the rule directly; the last one
// reaches it through a queued key.
TEST_F(NavigationTest, NavFindsTheManagersAndLetsGoOfADestroyedOne) {
    EXPECT_EQ(Nav::Panel(), scene.panels);
    EXPECT_EQ(Nav::Popup(), scene.popups);
    EXPECT_EQ(Nav::Overlay(), scene.overlays);
    Destroy(scene.popups->gameObject());
    engine.Step(kFrame);
    EXPECT_EQ(Nav::Popup(), nullptr);
    EXPECT_EQ(Nav::Panel(), scene.panels);
}

TEST_F(NavigationTest, BackKeyClosesAPopupWithACloseButtonAndGoesToTheMainMenuInOneCall) {
    scene.panels->Open(NavTypes::InGame);
    scene.popups->Open(NavTypes::A);
    Settle(0.5);
    bool popupClosing = false;
    scene.popups->Closing.Subscribe([&](std::string) { popupClosing = true; });
    Nav::HandleEscapeButton();
    // The popup's Closing event and the clearing of the panel both happen inside this call, before
    // any frame is stepped.
    EXPECT_TRUE(popupClosing);
    EXPECT_EQ(scene.panels->ActivePanelView(), nullptr);  // InGame closed, the menu one step later
    Settle(0.5);
    EXPECT_EQ(ActivePanel(), NavTypes::MainMenu);
    EXPECT_EQ(ActivePopup(), "");
    EXPECT_FALSE(Shown(popupA));
}

TEST_F(NavigationTest, BackKeyLeavesAPopupWithoutCloseButtonOpen) {
    auto& plain = scene.AddPopup<FixturePopup<9>>("Plain");
    scene.panels->Open(NavTypes::MainMenu);
    scene.popups->Open("Plain");
    Settle(0.5);
    Nav::HandleEscapeButton();
    Settle(0.5);
    EXPECT_TRUE(Shown(&plain));
    EXPECT_EQ(ActivePanel(), NavTypes::MainMenu);
}

TEST_F(NavigationTest, BackKeyTwiceOnTheMainMenuWithinOneSecondQuits) {
    struct Case {
        double gap;
        bool quits;
    };
    // The one-second window excludes its end: a gap of 0.875 s quits but exactly 1.0 s does not.
    // The gaps are multiples of the 0.125 s step, so each is hit exactly.
    const Case cases[] = {{0.5, true}, {0.875, true}, {1.0, false}, {1.5, false}};
    scene.panels->Open(NavTypes::MainMenu);
    for (const Case& c : cases) {
        // A quit request from an earlier case would otherwise still be set and fail the cases that
        // expect none.
        Application::Reset();
        Settle(2.0);  // far from the previous case's presses
        Nav::HandleEscapeButton();
        engine.RunFor(c.gap, 0.125);
        Nav::HandleEscapeButton();
        EXPECT_EQ(Application::IsQuitRequested(), c.quits) << c.gap;
        EXPECT_EQ(ActivePanel(), NavTypes::MainMenu);
    }
}

TEST_F(NavigationTest, TheEscapeKeyReachesTheBackKeyRule) {
    scene.panels->Open(NavTypes::InGame);
    Input::QueueKey(KeyCode::Escape, true);
    engine.Step(kFrame);
    Input::QueueKey(KeyCode::Escape, false);
    Settle(0.25);
    EXPECT_EQ(ActivePanel(), NavTypes::MainMenu);
}
