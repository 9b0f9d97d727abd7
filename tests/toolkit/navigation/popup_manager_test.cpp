// The popup line: order, the move to the stack side, the panel blacklist, force-show, restores,
// duplicates and the all-closed report.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/navigation_fixture.h"

namespace {
// Closes the showing popup and lets the line move on.
void CloseAndSettle(PopupManager& popups, Engine& engine) {
    popups.Close();
    // Eight steps of 0.125 seconds leave time for the closing animation and for the next waiting
    // popup to open.
    engine.RunFor(1.0, 0.125);
}
}  // namespace

// D is showing while the others register, so they have to wait. A and B join at the back and C
// goes to the front, which makes the line C, A, B.
TEST_F(NavigationTest, StackRegistrationsGoBeforeQueueRegistrations) {
    scene.popups->Open(NavTypes::D);
    Settle(0.5);
    scene.popups->Register(std::make_shared<PopupParams>(NavTypes::A, NavigationType::Queue));
    scene.popups->Register(std::make_shared<PopupParams>(NavTypes::B, NavigationType::Queue));
    scene.popups->Register(NavTypes::C, NavigationType::Stack);
    Settle();
    EXPECT_EQ(ActivePopup(), NavTypes::D);  // a showing popup is never replaced
    // The first close removes D and the next three remove C, A and B, so every registered popup
    // has had its turn before the order is compared.
    for (int i = 0; i < 4; ++i) CloseAndSettle(*scene.popups, engine);
    EXPECT_EQ(openedPopups, (std::vector<std::string>{NavTypes::D, NavTypes::C, NavTypes::A, NavTypes::B}));
}

// Each case builds one state of the line, registers a queue popup and checks which side it ended
// on. The last case is the contrast: a showing popup that is not blacklisted leaves the
// registration on the queue side.
TEST_F(NavigationTest, AQueueRegistrationMovesToTheStackSideWhenTheLineIsHeld) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        NavigationType expected;
    };
    // The active panel is the in-game panel, which blacklists B.
    const Case cases[] = {
        {"the popup itself is blacklisted", [] {}, NavigationType::Stack},
        {"the master switch is off", [this] { scene.popups->SetShouldOpenPopup(false); },
         NavigationType::Stack},
        {"the showing popup is blacklisted", [this] { scene.popups->Open(NavTypes::B); },
         NavigationType::Stack},
        {"the front entry is blacklisted",
         [this] { scene.popups->Register(NavTypes::B, NavigationType::Queue); }, NavigationType::Stack},
        {"a popup merely showing", [this] { scene.popups->Open(NavTypes::C); }, NavigationType::Queue},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The cases share one scene, so whatever the previous one left showing, waiting or
        // switched off has to be undone first. Without the reset, the switch turned off in the
        // second case would also decide the later ones.
        scene.popups->CloseNow();
        scene.popups->EmptyQueue();
        scene.popups->SetShouldOpenPopup(true);
        scene.panels->ChangePanel(NavTypes::InGame);
        Settle(0.25);
        // The blacklist has to be in place before setUp runs, because three of the five cases
        // depend on B being forbidden on the active panel.
        scene.popups->SetPanelBlackList(NavTypes::InGame, {NavTypes::B});
        c.setUp();
        // The first case registers B itself; the others an innocent A.
        auto params =
            std::make_shared<PopupParams>(i == 0 ? NavTypes::B : NavTypes::A, NavigationType::Queue);
        scene.popups->Register(params);
        // Register writes its decision into the object it was given, so the test keeps the pointer
        // and reads the side from it.
        EXPECT_EQ(params->NavigationType, c.expected);
    }
}

// A is forbidden on two panels in a row and allowed on the third. This shows that a panel change
// makes the line look again, and that the new panel's own blacklist decides.
TEST_F(NavigationTest, ABlacklistedPopupWaitsForTheNextPanelThatAllowsIt) {
    scene.popups->SetPanelBlackList(NavTypes::InGame, {NavTypes::A});
    scene.popups->SetPanelBlackList(NavTypes::GameOver, {NavTypes::A});
    scene.panels->Open(NavTypes::InGame);
    scene.popups->Register(NavTypes::A);
    Settle();
    EXPECT_EQ(ActivePopup(), "");
    // A blocked popup stays in the line and is not discarded, which is what lets it open later.
    EXPECT_TRUE(scene.popups->ExistsInQueue(NavTypes::A));

    scene.panels->ChangePanel(NavTypes::GameOver);  // still blacklisted there
    Settle();
    EXPECT_EQ(ActivePopup(), "");

    scene.panels->ChangePanel(NavTypes::MainMenu);
    Settle();
    EXPECT_EQ(ActivePopup(), NavTypes::A);
    // Opening takes the entry out of the line, so nothing is left to show a second time.
    EXPECT_TRUE(scene.popups->IsQueueStackEmpty());
}

// The constructor's third argument, true, asks for force-show. The blacklist holds A in all three
// cases, so the differences in outcome come from the switch and from the other popup.
TEST_F(NavigationTest, AForceShownPopupPassesTheBlacklistButNotTheSwitchOrAShowingPopup) {
    struct Case {
        const char* name;
        bool switchOn;
        bool otherShowing;
        bool opensNow;
    };
    const Case cases[] = {
        {"blacklisted only", true, false, true},
        {"switch off", false, false, false},
        {"another popup showing", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.popups->CloseNow();
        scene.popups->EmptyQueue();
        Settle(0.25);
        scene.panels->ChangePanel(NavTypes::InGame);
        scene.popups->SetPanelBlackList(NavTypes::InGame, {NavTypes::A});
        scene.popups->SetShouldOpenPopup(c.switchOn);
        // C opens directly and is not on the blacklist, so in the third case it is the showing
        // popup alone that holds A back.
        if (c.otherShowing) scene.popups->Open(NavTypes::C);
        Settle(0.5);
        scene.popups->Register(std::make_shared<PopupParams>(NavTypes::A, NavigationType::Queue, true));
        Settle();
        // The comparison yields a bool, so one line covers both outcomes: A is active, or it is
        // not, whether nothing or C is showing instead.
        EXPECT_EQ(ActivePopup() == NavTypes::A, c.opensNow);
    }
}

TEST_F(NavigationTest, AllPopupsClosedComesTwoFramesAfterTheLastPopupHasClosed) {
    scene.popups->Register(NavTypes::A);
    Settle();
    // The value -1 stands for an event that has not come. The assertion below stops the test in
    // that case, before a difference between frames is compared.
    int64_t closedFrame = -1, allClosedFrame = -1;
    scene.popups->Closed.Subscribe([&](std::string) { closedFrame = Time::FrameCount(); });
    scene.popups->AllPopupsClosed.Subscribe([&] { allClosedFrame = Time::FrameCount(); });
    scene.popups->Close();
    Settle();
    ASSERT_GE(closedFrame, 0);
    // One physics step starts the routine in the next frame; its first step comes a frame later
    // and reports at that frame's end.
    EXPECT_EQ(allClosedFrame, closedFrame + 2);
}

TEST_F(NavigationTest, TheLastPopupOfTheLineOpeningIsNotReportedAsAllClosed) {
    int allClosed = 0;
    // The subscription comes before the registration, so a report raised at any point of the
    // opening would be counted.
    scene.popups->AllPopupsClosed.Subscribe([&] { ++allClosed; });
    scene.popups->Register(NavTypes::A);
    Settle();
    EXPECT_EQ(ActivePopup(), NavTypes::A);
    // The line is already empty here because A was taken from it, yet an empty line alone does not
    // count as all closed while a popup shows.
    EXPECT_EQ(allClosed, 0);
    EXPECT_TRUE(Dimmed());
}

// A is registered three times: first accepted behind C, then dropped because it is waiting, then
// dropped because it is showing.
TEST_F(NavigationTest, ANoDuplicateTypeIsDroppedWhileWaitingOrShowing) {
    scene.popups->SetNoDuplicateList({NavTypes::A});
    int incoming = 0;
    scene.popups->IncomingPopupScreen.Subscribe([&] { ++incoming; });
    scene.popups->Open(NavTypes::C);
    scene.popups->Register(NavTypes::A);  // waits behind C
    scene.popups->Register(NavTypes::A);
    EXPECT_TRUE(log.Contains(LogType::Error, "Same content with type PopupA exists in queue. Discarding..."));
    CloseAndSettle(*scene.popups, engine);
    EXPECT_EQ(ActivePopup(), NavTypes::A);
    // Clearing the log removes the error of the first drop, so the count of 1 below belongs to the
    // second drop alone.
    log.Clear();
    scene.popups->Register(NavTypes::A);  // showing
    EXPECT_EQ(log.Count(LogType::Error), 1u);
    // The counter ends at 1 after one direct Open and three registrations, two of which were
    // discarded.
    EXPECT_EQ(incoming, 1);
    EXPECT_TRUE(scene.popups->IsQueueStackEmpty());
}

TEST_F(NavigationTest, OpenBypassesTheLineAndExistsInQueueSeesBothEnds) {
    scene.popups->Open(NavTypes::A);
    scene.popups->Register(NavTypes::B, NavigationType::Queue);
    scene.popups->Register(NavTypes::C, NavigationType::Stack);
    // Open does not wait for A to close and does not touch the line, so B and C are still waiting
    // afterwards. D went straight to the screen and so is not found in the line.
    EXPECT_EQ(scene.popups->Open(NavTypes::D), popupD);  // at once, over A
    EXPECT_EQ(ActivePopup(), NavTypes::D);
    EXPECT_TRUE(scene.popups->ExistsInQueue(NavTypes::B));
    EXPECT_TRUE(scene.popups->ExistsInQueue(NavTypes::C));
    EXPECT_FALSE(scene.popups->ExistsInQueue(NavTypes::D));
}

TEST_F(NavigationTest, ARestoreShowsThePopupAgainWithTheParametersOfItsLastOpening) {
    // A known type that has not been opened yet gives false and an error in the log, while an
    // undefined type throws. Neither attempt leaves an entry behind in the line.
    EXPECT_FALSE(scene.popups->Restore(NavTypes::A, 3));
    EXPECT_TRUE(log.Contains(
        LogType::Error,
        "[PopupManager] [Restore]: ATTEMPTED TO RESTORE A POPUP NEVER OPENED BEFORE! THIS IS NOT ALLOWED!"));
    EXPECT_THROW(scene.popups->Restore("Nowhere"), std::out_of_range);
    EXPECT_TRUE(scene.popups->IsQueueStackEmpty());

    auto params = std::make_shared<PopupParams>(NavTypes::A);
    scene.popups->Register(params);
    Settle();
    // A has to be closed before the restore, otherwise the check that it is active again would
    // prove nothing.
    CloseAndSettle(*scene.popups, engine);
    EXPECT_TRUE(scene.popups->Restore(NavTypes::A, 3));
    Settle();
    EXPECT_EQ(ActivePopup(), NavTypes::A);
    // The pointers are equal, so the restore reuses the very object of the earlier opening and not
    // a fresh one for the type.
    EXPECT_EQ(scene.popups->ActiveParams, params);
    EXPECT_EQ(params->SortingOrder, 10 + 5);
    EXPECT_TRUE(Shown(popupA));
}

TEST_F(NavigationTest, ClosingByTypeClosesOnlyTheActiveType) {
    scene.popups->Open(NavTypes::A);
    Settle(0.5);
    scene.popups->Close(NavTypes::B);
    scene.popups->CloseNow(NavTypes::B);
    Settle(0.5);
    // Close and CloseNow with the wrong type each log one warning and leave A alone, which makes
    // two.
    EXPECT_EQ(log.Count(LogType::Warning), 2u);
    EXPECT_TRUE(log.Contains(LogType::Warning, "Popup is NOT active: PopupB"));
    EXPECT_EQ(ActivePopup(), NavTypes::A);
    scene.popups->CloseNow(NavTypes::A);
    EXPECT_EQ(ActivePopup(), "");  // without animation, within the call
    EXPECT_FALSE(Shown(popupA));
    // With no popup active, a click on the close button ends in a logged error and not in a crash.
    scene.popups->CloseButtonClicked();
    EXPECT_TRUE(
        log.Contains(LogType::Error, "[PopupManager] [CloseButtonClicked]: ActivePopupView is NULL!"));
}

TEST_F(NavigationTest, AnUndefinedTypeFromTheLineIsConsumedAndNothingShows) {
    scene.popups->Register("Nowhere");
    Settle();
    EXPECT_TRUE(log.Contains(LogType::Error, "Content Definition could NOT be found!"));
    // The entry leaves the line even though its opening failed, so a bad type cannot block the
    // popups behind it.
    EXPECT_TRUE(scene.popups->IsQueueStackEmpty());
    EXPECT_EQ(ActivePopup(), "");
    EXPECT_FALSE(Dimmed());
}

// The panel is active but still animating, and that alone keeps A waiting through a full settle.
// Finishing the animations releases the line without another registration.
TEST_F(NavigationTest, TheLineWaitsForThePanelsOwnAnimations) {
    scene.panels->Open(NavTypes::Animated);
    scene.popups->Register(NavTypes::A);
    Settle();
    EXPECT_EQ(ActivePopup(), "");
    animatedPanel->FinishAnimations();
    Settle();
    EXPECT_EQ(ActivePopup(), NavTypes::A);
}

TEST(PopupParams, EqualityIsByContentTypeAndTheUntypedFormAlsoByClass) {
    // The values a and a2 differ in navigation type and in the force-show flag, so their equality
    // shows that neither takes part in the comparison.
    const PopupParams a("A"), a2("A", NavigationType::Stack, true), b("B");
    const AsyncPopupParams asyncA("A");
    EXPECT_TRUE(a == a2);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == asyncA);  // typed: classes are not asked
    EXPECT_TRUE(a.Equals(a2));
    EXPECT_FALSE(a.Equals(asyncA));
    EXPECT_FALSE(a.Equals(ContentParams("A")));
    // Equal values must have equal hashes, or hashed containers would treat a and a2 as different
    // keys.
    EXPECT_EQ(std::hash<PopupParams>{}(a), std::hash<PopupParams>{}(a2));
}

// The line starts as X, Y, Z from front to back. Dequeue takes Z from the back, Push puts W in
// front and Enqueue adds V behind, which gives W, X, Y, V.
TEST(StackQueue, PushAndPopAtTheFrontEnqueueAndDequeueAtTheBack) {
    StackQueue<std::string> line(std::vector<std::string>{"X", "Y", "Z"});
    EXPECT_EQ(line.Dequeue(), "Z");
    line.Push("W");
    line.Enqueue("V");
    EXPECT_EQ(line.PeekStack(), "W");
    EXPECT_EQ(line.PeekQueue(), "V");
    EXPECT_TRUE(line.CheckIfExists("Y"));
    EXPECT_EQ(std::vector<std::string>(line.begin(), line.end()),
              (std::vector<std::string>{"W", "X", "Y", "V"}));
    EXPECT_EQ(line.Pop(), "W");
    line.Clear();
    // Taking from either end of an empty line returns a default value and does not throw, and the
    // count stays at 0.
    EXPECT_EQ(line.Pop(), "");
    EXPECT_EQ(line.Dequeue(), "");
    EXPECT_EQ(line.Count(), 0);
}

TEST_F(NavigationTest, ADestroyedManagerTakesNoFurtherStepOfItsLine) {
    scene.popups->SetShouldOpenPopup(false);  // the routine polls the gate every frame
    scene.popups->Register(NavTypes::A);
    scene.popups->Open(NavTypes::B);
    Settle(0.5);
    // B's closing is still under way when the manager is destroyed, so two pieces of pending work
    // exist at that moment: the routine waiting on the gate for A, and the end of this close.
    scene.popups->Close();  // its end schedules the line again
    Destroy(scene.popups->gameObject());
    Settle();
    EXPECT_EQ(Nav::Popup(), nullptr);
    // An empty error log shows that neither of them ran on against the destroyed object.
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}
