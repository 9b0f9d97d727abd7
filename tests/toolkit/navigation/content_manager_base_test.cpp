// The protocol every layer shares: definitions, the opening and closing events, CloseAndDo, and
// bad input refused with its error line and nothing else changed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/navigation_fixture.h"

// Drives the panel, popup and overlay managers of the fixture scene through opening, closing, bad
// input and definition lookup, and checks the events, state and log lines that result. Tests act
// through a manager, let simulated time pass with Settle or engine.RunFor where an animation
// matters, then read ActiveView, the log, or values that subscribed lambdas stored. Handlers are
// subscribed just before the action under test, so their counters hold only what that action
// caused.
TEST_F(NavigationTest, CloseAndDoRunsAtOnceWithNothingActive) {
    int ran = 0;
    scene.popups->CloseAndDo([&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

// The callback must wait for the end of the closing animation and then for one fixed step more.
// Frames of 1/64 s (0.015625 s) allow it to be up to one frame late: with a fixed step of 0.02 s,
// for example, the delay may lie between 0.02 s and about 0.0356 s. The 1e-9 absorbs rounding.
TEST_F(NavigationTest, CloseAndDoRunsOnePhysicsStepAfterTheAnimatedCloseHasFinishedAndOnlyOnce) {
    scene.popups->Open(NavTypes::A);
    Settle(0.5);
    // -1 means not reached yet. The assertion on closedAt below stops the test if Closed was never
    // raised, since the difference of the two times would then mean nothing.
    double closedAt = -1, ranAt = -1;
    int ran = 0;
    scene.popups->Closed.Subscribe([&](std::string) { closedAt = Time::RealtimeSinceStartup(); });
    scene.popups->CloseAndDo([&] {
        ++ran;
        ranAt = Time::RealtimeSinceStartup();
    });
    EXPECT_EQ(ran, 0);
    const double frame = 1.0 / 64;
    engine.RunFor(1.0, frame);
    EXPECT_EQ(ran, 1);
    ASSERT_GT(closedAt, 0);
    EXPECT_GE(ranAt - closedAt, Time::FixedDeltaTime() - 1e-9);
    EXPECT_LE(ranAt - closedAt, Time::FixedDeltaTime() + frame + 1e-9);
}

// Opening is raised while ActiveView still holds the old view, and ActiveViewChanged after it has
// been replaced. A handler that needs the outgoing view must therefore listen to Opening.
TEST_F(NavigationTest, OpeningListenersSeeThePreviousViewAndActiveViewChangedListenersTheNewOne) {
    scene.overlays->Open(NavTypes::Loading);
    const ContentBase* atOpening = nullptr;
    const ContentBase* atChanged = nullptr;
    // The view is read inside the handler because after Open returns both reads would give the new
    // one.
    scene.overlays->Opening.Subscribe([&](std::string) { atOpening = scene.overlays->ActiveView.Get(); });
    scene.overlays->ActiveViewChanged.Subscribe(
        [&](std::string) { atChanged = scene.overlays->ActiveView.Get(); });
    scene.overlays->Open(std::make_shared<OverlayParams>(NavTypes::NoInternet));
    EXPECT_EQ(atOpening, loading);
    EXPECT_EQ(atChanged, noInternet);
}

// A Closed handler finds the manager already empty, so the type reaches it only through the
// event's argument. The flags start false and are set inside the handler, so the test also fails
// if Closed is never raised.
TEST_F(NavigationTest, TheManagerIsClearedBeforeItsClosedEventIsRaised) {
    scene.panels->Open(NavTypes::InGame);
    bool viewCleared = false, paramsCleared = false;
    std::string closedType;
    scene.panels->Closed.Subscribe([&](std::string type) {
        closedType = type;
        viewCleared = !scene.panels->ActiveView;
        paramsCleared = !scene.panels->ActiveParams;
    });
    scene.panels->Close();
    EXPECT_EQ(closedType, NavTypes::InGame);
    EXPECT_TRUE(viewCleared);
    EXPECT_TRUE(paramsCleared);
}

TEST_F(NavigationTest, CompareActiveContentTypeIsFalseWhileNothingIsActive) {
    // The empty string is tried too: having no active view must not count as a match for an empty
    // type.
    for (const std::string& type : {std::string(), NavTypes::InGame, NavTypes::A})
        EXPECT_FALSE(scene.panels->CompareActiveContentType(type)) << type;
    scene.panels->Open(NavTypes::InGame);
    EXPECT_TRUE(scene.panels->CompareActiveContentType(NavTypes::InGame));
    // The match is exact, so an all-lower-case spelling is refused.
    EXPECT_FALSE(scene.panels->CompareActiveContentType("ingamepanel"));
}

TEST_F(NavigationTest, BadParametersAreRefusedWithTheirErrorAndNoEvent) {
    struct Case {
        const char* name;
        std::function<bool()> open;  // true when something was returned
        const char* error;
    };
    // The null arguments are typed shared_ptrs so that overload resolution picks the Open that
    // takes parameters, not the one that takes a type name. Each lambda reduces its layer's own
    // return type to a bool, which lets one loop run all the cases.
    const Case cases[] = {
        {"panel, no parameters",
         [&] { return scene.panels->Open(std::shared_ptr<PanelParams>()) != nullptr; },
         "[ContentManagerBase] [Initialize]: Content Params could NOT be found!"},
        {"panel, undefined type", [&] { return scene.panels->Open("Nowhere") != nullptr; },
         "[ContentManagerBase] [Initialize]: Content Definition could NOT be found!"},
        {"popup, undefined type", [&] { return scene.popups->Open("Nowhere") != nullptr; },
         "Content Definition could NOT be found!"},
        {"overlay, undefined type", [&] { return scene.overlays->Open("Nowhere") != nullptr; },
         "Content Definition could NOT be found!"},
        {"overlay, no parameters",
         [&] { return scene.overlays->Open(std::shared_ptr<OverlayParams>()) != nullptr; },
         "Content Params could NOT be found!"},
    };
    // One counter serves all three managers and is checked only after Settle, so an event raised
    // late, or by a manager other than the one called, fails the test as well.
    int events = 0;
    for (ContentManagerBase* m :
         std::initializer_list<ContentManagerBase*>{scene.panels, scene.popups, scene.overlays}) {
        m->Opening.Subscribe([&](std::string) { ++events; });
        m->ActiveViewChanged.Subscribe([&](std::string) { ++events; });
    }
    for (const Case& c : cases) {
        // Clearing for each case makes the count of one error below belong to this case alone.
        log.Clear();
        EXPECT_FALSE(c.open()) << c.name;
        EXPECT_TRUE(log.Contains(LogType::Error, c.error)) << c.name;
        EXPECT_EQ(log.Count(LogType::Error), 1u) << c.name;
    }
    Settle();
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(Dimmed());
    // The three names are joined, so the result is empty only if no layer has anything active.
    EXPECT_EQ(ActivePanel() + ActivePopup() + ActiveOverlay(), "");
}

TEST_F(NavigationTest, AViewFinishingOpeningAfterItsManagerWasClearedLogsTheNullViewError) {
    // A is replaced by B before its opening animation ends; B opens and closes at once.
    scene.overlays->Open(std::make_shared<OverlayParams>(NavTypes::Loading));
    scene.overlays->Open(std::make_shared<OverlayParams>(NavTypes::NoInternet, false, true, false));
    // This clears the manager while the first overlay's opening animation is still running. When
    // that animation ends, the manager has no ActiveView to report, so it logs the error and
    // raises no Opened.
    scene.overlays->Close();
    int opened = 0;
    // Subscribed after the calls above, so it counts only what the late end of the animation
    // raises.
    scene.overlays->Opened.Subscribe([&](std::string) { ++opened; });
    Settle(0.5);
    EXPECT_TRUE(log.Contains(LogType::Error, "[ContentManagerBase] [ContentOpened]: ActiveView is NULL!"));
    EXPECT_EQ(opened, 0);
}

TEST_F(NavigationTest, DefinitionsKeepTheFirstViewOfATypeAndCreateMissingVariations) {
    // A second view for a type already defined is refused with an error, and the first one stays.
    scene.popups->AddDefinition(NavTypes::A, popupB);
    EXPECT_TRUE(log.Contains(LogType::Error, "PopupA alreadys EXISTS in definitions!"));
    EXPECT_EQ(scene.popups->Definitions().At(NavTypes::A).Get(), popupA);

    // The same type is accepted under another variation name, which is created on demand with a
    // warning.
    scene.popups->AddDefinition(NavTypes::A, popupB, "Dark");
    EXPECT_TRUE(log.Contains(LogType::Warning, "Variation Dark does not exist. Adding new."));
    EXPECT_EQ(scene.popups->Variations.At("Dark").At(NavTypes::A).Get(), popupB);
    EXPECT_EQ(scene.popups->Definitions().At(NavTypes::A).Get(), popupA);  // only Default is read
}

// A missing Default variation yields an empty set of definitions, so Open returns null as it would
// for an undefined type.
TEST_F(NavigationTest, WithoutTheDefaultVariationEveryAccessLogsAndFindsNothing) {
    scene.overlays->Variations.Remove(ContentManagerBase::DefaultVariation);
    log.Clear();
    EXPECT_EQ(scene.overlays->Definitions().Count(), 0u);
    EXPECT_EQ(scene.overlays->Open(NavTypes::Loading), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 3u);  // two accesses, then the missing definition
    EXPECT_TRUE(
        log.Contains(LogType::Error, "Variation Default definitions does not exist. Fallback to Default."));
}

// The lookup goes by exact class: the general PopupView matches no registered popup, and a panel
// class is not found in the popup manager. Both throw instead of returning null, so callers must
// ask for a class they know is defined.
TEST_F(NavigationTest, GetDefinitionFindsTheViewOfExactlyThatClass) {
    EXPECT_EQ(scene.popups->GetDefinition<FixturePopup<1>>(), popupB);
    EXPECT_EQ(scene.panels->GetDefinition<AnimatedPanel>(), animatedPanel);
    EXPECT_THROW(scene.popups->GetDefinition<PopupView>(), std::out_of_range);
    EXPECT_THROW(scene.popups->GetDefinition<FixturePanel<0>>(), std::out_of_range);
}

namespace {

// Reports its own close at once, as the game's loading, in-game and game-over panels do.
class SelfReportingPanel : public PanelView {
public:
    // Naming ContentBase explicitly bypasses any Close in PanelView. OnClosed then runs before
    // Close returns, so a manager that closes this view finds it already reported.
    void Close() override {
        ContentBase::Close();
        OnClosed();
    }
};

}  // namespace

// A view's Closed (and its close callback) is raised once for each close, whether the view
// reports itself closed, its manager does, or both: the panel manager used to report a panel
// that had already reported itself a second time.
TEST_F(NavigationTest, EveryCloseRaisesTheViewsClosedAndItsCallbackOnce) {
    const std::string selfType = "SelfReportingPanel";
    PanelView& selfReporting = scene.AddPanel<SelfReportingPanel>(selfType);
    enum class Layer { Panel, Popup, Overlay };
    struct Case {
        const char* what;
        Layer layer;
        std::string type;
        ContentBase* view;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"a panel closed by its manager", Layer::Panel, NavTypes::InGame, inGame,
         [this] { scene.panels->Close(); }},
        {"a panel reporting its own close, closed by its manager", Layer::Panel, selfType, &selfReporting,
         [this] { scene.panels->Close(); }},
        {"a panel reporting its own close, changed for another", Layer::Panel, selfType, &selfReporting,
         [this] { scene.panels->ChangePanel(NavTypes::MainMenu); }},
        {"a panel reporting its own close, closed by its ClosePanel", Layer::Panel, selfType, &selfReporting,
         [&selfReporting] { selfReporting.ClosePanel(); }},
        {"a popup closed twice while it animates", Layer::Popup, NavTypes::A, popupA,
         [this] {
             scene.popups->Close();
             scene.popups->Close();
         }},
        {"a popup closed, then closed at once", Layer::Popup, NavTypes::A, popupA,
         [this] {
             scene.popups->Close();
             scene.popups->CloseNow();
         }},
        {"an overlay closed twice while it animates", Layer::Overlay, NavTypes::Loading, loading,
         [this] {
             scene.overlays->Close();
             scene.overlays->Close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int closed = 0, callbacks = 0;
        const EventSubscription watch = c.view->Closed.Subscribe([&](bool) { ++closed; });
        // Generic because the three parameter types share only the CloseCallback member used here.
        // It returns the type it was given, so the matching overload is still chosen.
        const auto counted = [&](auto params) {
            params->CloseCallback = [&](bool) { ++callbacks; };
            return params;
        };
        if (c.layer == Layer::Panel) scene.panels->Open(counted(std::make_shared<PanelParams>(c.type)));
        if (c.layer == Layer::Popup) scene.popups->Register(counted(std::make_shared<PopupParams>(c.type)));
        if (c.layer == Layer::Overlay) scene.overlays->Open(counted(std::make_shared<OverlayParams>(c.type)));
        // Lets the opening finish, so that each close starts from a fully open view.
        Settle();
        c.close();
        // An animated close reports late, so the counts are read only after this wait.
        Settle();
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(callbacks, 1);
        // The handler refers to a counter local to this pass, while the view lives on and may
        // serve a later row.
        c.view->Closed.Unsubscribe(watch);
        // The row that changes panel leaves the main menu active; closing it gives the next row an
        // empty panel layer.
        scene.panels->Close();
        Settle();
    }
}
