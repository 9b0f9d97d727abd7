// Asynchronous popups: hidden while preparing behind the loading overlay, shown once ready,
// closed by the watcher at the time limit.
#include <gtest/gtest.h>

#include <optional>

#include "support/navigation_fixture.h"

// Steps an asynchronous popup through registering, preparing, showing and closing, and compares
// its state with that of the overlay layer. Registering makes the popup the active one while it is
// still hidden, and a loading overlay covers the wait unless the parameters turn it off.
// Preparation then ends in one of three ways: the popup shows, the time limit closes it, or its
// conditions refuse it and the next in line opens. The last test needs no scene and checks only
// how parameters are built.
TEST_F(NavigationTest, AnAsyncPopupShowsAfterItsPreparationAndTheLoadingOverlaysClose) {
    asyncPopup->PreparationSeconds = 0.5f;
    std::optional<double> overlayClosedAt, popupActivatedAt;
    scene.overlays->Closed.Subscribe([&](std::string) { overlayClosedAt = Time::RealtimeSinceStartup(); });
    asyncPopup->Opening.Subscribe([&] { popupActivatedAt = Time::RealtimeSinceStartup(); });
    scene.popups->Register(std::make_shared<AsyncPopupParams>(NavTypes::Async, 10));
    Settle(0.25);
    EXPECT_EQ(ActivePopup(), NavTypes::Async);  // the line holds while it prepares
    EXPECT_FALSE(Shown(asyncPopup));
    EXPECT_EQ(ActiveOverlay(), NavTypes::Loading);
    Settle(1.5);
    ASSERT_TRUE(overlayClosedAt && popupActivatedAt);
    // Equal times are allowed, because the overlay's close and the popup's opening can fall in the
    // same frame.
    EXPECT_GE(*popupActivatedAt, *overlayClosedAt);
    EXPECT_TRUE(Shown(asyncPopup));
    EXPECT_TRUE(asyncPopup->PopupOpened());
    EXPECT_EQ(ActiveOverlay(), "");
    EXPECT_EQ(scene.background->Parent(), scene.popupRoot);
}

TEST_F(NavigationTest, WithoutLoadingOverlayTheAsyncPopupShowsAsSoonAsItIsReady) {
    asyncPopup->PreparationSeconds = 0.5f;
    int overlayOpenings = 0;
    scene.overlays->Opening.Subscribe([&](std::string) { ++overlayOpenings; });
    scene.popups->Register(std::make_shared<AsyncPopupParams>(NavTypes::Async, -1, false));
    std::optional<double> readyAt, shownAt;
    // Single frames are stepped so that readiness and visibility are sampled at the same instant;
    // the equality below then means that not one frame passed between them. The 2 s bound ends the
    // loop if the popup never shows.
    while (Time::RealtimeSinceStartup() < 2.0 && !shownAt) {
        engine.Step(kFrame);
        if (!readyAt && asyncPopup->ContentInitialized()) readyAt = Time::RealtimeSinceStartup();
        if (Shown(asyncPopup)) shownAt = Time::RealtimeSinceStartup();
    }
    ASSERT_TRUE(readyAt && shownAt);
    EXPECT_EQ(*shownAt, *readyAt);
    EXPECT_EQ(overlayOpenings, 0);
}

TEST_F(NavigationTest, TheWatcherClosesAnAsyncPopupAtItsTimeLimitBeforeItEverShows) {
    // Preparation takes far longer than the 2 s limit given below, so content becoming ready
    // cannot be what ends the wait.
    asyncPopup->PreparationSeconds = 5.0f;
    const double frame = 1.0 / 64;
    std::optional<double> closingAt;
    bool everShown = false;
    scene.popups->Register(std::make_shared<AsyncPopupParams>(NavTypes::Async, 2));
    engine.Step(frame);
    engine.Step(frame);  // the line opens it at the end of this frame
    const double openedAt = Time::RealtimeSinceStartup();
    ASSERT_EQ(ActivePopup(), NavTypes::Async);
    // Running to 6 s goes past the 5 s preparation, so a popup that showed late, after the timer
    // had closed it, would still be caught by everShown.
    while (Time::RealtimeSinceStartup() < 6.0) {
        engine.Step(frame);
        everShown = everShown || Shown(asyncPopup);
        // The message stays in the log once written, so only the first frame that finds it sets
        // the time.
        if (!closingAt &&
            log.Contains(LogType::Log,
                         "[AsyncPopupView] [WaitTimer]: Waiting timer has finished. Closing popup!"))
            closingAt = Time::RealtimeSinceStartup() - openedAt;
    }
    ASSERT_TRUE(closingAt);
    EXPECT_GT(*closingAt, 2.0);
    // The limit may be overrun by at most 0.125 s, which is eight of these 1/64 s frames.
    EXPECT_LE(*closingAt, 2.125);
    EXPECT_FALSE(everShown);
    EXPECT_EQ(ActiveOverlay(), "");
    EXPECT_EQ(ActivePopup(), "");
    EXPECT_FALSE(asyncPopup->ContentInitialized());
    EXPECT_FALSE(Dimmed());
}

TEST_F(NavigationTest, PlainParametersGiveAnAsyncPopupNoLimitAndTheLoadingOverlay) {
    asyncPopup->PreparationSeconds = 3.0f;
    scene.popups->Register(NavTypes::Async);
    Settle(0.5);
    EXPECT_EQ(asyncPopup->ConditionChecks, 1);
    // Registering by type alone supplies no asynchronous parameters, so the condition check has to
    // cope with null.
    EXPECT_EQ(asyncPopup->CheckedParams, nullptr);
    EXPECT_EQ(ActiveOverlay(), NavTypes::Loading);
    Settle(3.5);
    EXPECT_TRUE(Shown(asyncPopup));
}

TEST_F(NavigationTest, AnAsyncPopupIgnoresItsCloseButtonUntilFullyOpen) {
    asyncPopup->PreparationSeconds = 0.25f;
    scene.popups->Register(std::make_shared<AsyncPopupParams>(NavTypes::Async, -1, false));
    while (!Shown(asyncPopup) && Time::RealtimeSinceStartup() < 2.0) engine.Step(kFrame);
    ASSERT_TRUE(Shown(asyncPopup));
    // Shown and fully opened are separate states. The loop stops at the first visible frame, which
    // leaves the gap in which the next two clicks must be dropped.
    ASSERT_FALSE(asyncPopup->PopupOpened());
    scene.popups->CloseButtonClicked();
    asyncPopup->CloseButton()->gameObject().SetActive(true);  // even with the button showing
    scene.popups->CloseButtonClicked();
    Settle(0.5);
    EXPECT_EQ(ActivePopup(), NavTypes::Async);
    scene.popups->CloseButtonClicked();
    Settle(0.5);
    EXPECT_EQ(ActivePopup(), "");
}

TEST_F(NavigationTest, AnAsyncPopupRefusedByItsConditionsClosesAndTheLineMovesOn) {
    asyncPopup->ConditionsMet = false;
    scene.popups->Register(std::make_shared<AsyncPopupParams>(NavTypes::Async, 2));
    scene.popups->Register(NavTypes::A, NavigationType::Queue);
    Settle(2.0);
    // A refusal is final for that registration: the conditions are not asked again before the line
    // moves on to A.
    EXPECT_EQ(asyncPopup->ConditionChecks, 1);
    EXPECT_NE(asyncPopup->CheckedParams, nullptr);
    EXPECT_FALSE(Shown(asyncPopup));
    EXPECT_EQ(ActivePopup(), NavTypes::A);
    EXPECT_EQ(ActiveOverlay(), "");
}

TEST(AsyncPopupParams, PlainParametersAreCopiedWithTheLoadingOverlayOn) {
    PopupParams plain("P", NavigationType::Stack, true);
    // The order and the callback are set here to show that the copy drops them: 9 comes out as 0
    // and the callback as empty, while the type, navigation type and force flag carry over.
    plain.SortingOrder = 9;
    plain.OpenCallback = [] {};
    const AsyncPopupParams copied(plain, 3);
    EXPECT_EQ(copied.ContentType, "P");
    EXPECT_EQ(copied.NavigationType, NavigationType::Stack);
    EXPECT_TRUE(copied.ForceShow);
    EXPECT_EQ(copied.SortingOrder, 0);
    EXPECT_FALSE(copied.OpenCallback);
    EXPECT_EQ(copied.WaitTimeInSeconds, 3);
    EXPECT_TRUE(copied.ShowLoadingOverlay);
    EXPECT_EQ(copied.LoadingOverlayContentType, "LoadingOverlay");
    EXPECT_EQ(AsyncPopupParams("Q", -1, true, "").LoadingOverlayContentType, "LoadingOverlay");
    EXPECT_EQ(AsyncPopupParams("Q", -1, true, "Spinner").LoadingOverlayContentType, "Spinner");
}
