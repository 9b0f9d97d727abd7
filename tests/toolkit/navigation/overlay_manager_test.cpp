// Overlays: one at a time by type, replaced by parameters, opened and closed at once without
// animation.
#include <gtest/gtest.h>

#include "support/navigation_fixture.h"

// Covers how overlays replace each other, how they open and close with and without animation, and
// what their close button does. Opening by type gives way to an overlay already active, whereas
// opening by parameters takes its place without closing it. Without animation the events arrive
// inside the call; with it they arrive as frames run.
TEST_F(NavigationTest, AnOverlayByTypeIsRefusedOverAnotherButByParametersReplacesIt) {
    scene.overlays->Open(NavTypes::Loading);
    EXPECT_EQ(scene.overlays->Open(NavTypes::NoInternet), nullptr);
    EXPECT_TRUE(log.Contains(
        LogType::Error, "Can NOT open NoInternetOverlay overlay because LoadingOverlay is ALREADY active!"));
    EXPECT_EQ(ActiveOverlay(), NavTypes::Loading);
    EXPECT_FALSE(Shown(noInternet));

    EXPECT_EQ(scene.overlays->Open(std::make_shared<OverlayParams>(NavTypes::NoInternet)), noInternet);
    Settle(0.5);
    EXPECT_EQ(ActiveOverlay(), NavTypes::NoInternet);
    // The replaced overlay stays visible although the manager no longer treats it as active.
    EXPECT_TRUE(Shown(loading));  // not closed
    EXPECT_TRUE(Shown(noInternet));
}

TEST_F(NavigationTest, AnOverlayWithoutAnimationOpensAndClosesWithinTheCall) {
    struct Case {
        bool animation;
        bool openedInCall;
        bool closedInCall;
    };
    for (const Case& c : {Case{false, true, true}, Case{true, false, false}}) {
        SCOPED_TRACE(c.animation);
        int opened = 0, closed = 0;
        auto o = scene.overlays->Opened.Subscribe([&](std::string) { ++opened; });
        auto k = scene.overlays->Closed.Subscribe([&](std::string) { ++closed; });
        scene.overlays->Open(std::make_shared<LoadingOverlayParams>(c.animation));
        EXPECT_EQ(opened == 1, c.openedInCall);
        Settle(0.5);
        scene.overlays->Close();
        EXPECT_EQ(closed == 1, c.closedInCall);
        Settle(0.5);
        // After settling, both events have been raised in either case; animation changes only when
        // they come.
        EXPECT_EQ(opened + closed, 2);
        EXPECT_FALSE(Shown(loading));
        // The handlers hold references to this pass's counters, so they must be removed before
        // those go out of scope.
        scene.overlays->Opened.Unsubscribe(o);
        scene.overlays->Closed.Unsubscribe(k);
    }
}

TEST_F(NavigationTest, AnOverlayCloseButtonClosesTheOverlay) {
    noInternet->SetCloseButton(&NavigationScene::AddCloseButton(noInternet->gameObject()));
    scene.overlays->Open(std::make_shared<OverlayParams>(NavTypes::NoInternet, false, true, false));
    // Animation is off, so the click finishes the close at once. The second click then finds no
    // active view and logs an error.
    scene.overlays->CloseButtonClicked();
    EXPECT_EQ(ActiveOverlay(), "");
    scene.overlays->CloseButtonClicked();
    EXPECT_TRUE(
        log.Contains(LogType::Error, "[OverlayManager] [CloseButtonClicked]: ActiveOverlayView is NULL!"));
    // Asking for an unknown view throws, unlike Open, which logs an error and returns null.
    EXPECT_THROW(scene.overlays->GetOverlayView("Nowhere"), std::out_of_range);
}
