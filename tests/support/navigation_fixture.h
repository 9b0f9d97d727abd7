// A small navigation scene for tests: the three managers, the dimming, three panels, four popups
// with close buttons, an asynchronous popup and three overlays, on the manual clock. Header-only;
// the test program links the toolkit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "support/engine_fixture.h"
#include "toolkit/navigation/async_popup_view.h"
#include "toolkit/navigation/common_content_types.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/navigation_scene.h"
#include "toolkit/navigation/panel_animations_handler.h"
#include "toolkit/utils/kes_log.h"

// One class per content type: a manager maps each view class to one type.
template <int Id>
class FixturePanel : public PanelView {};
template <int Id>
class FixturePopup : public PopupView {};
template <int Id>
class FixtureOverlay : public OverlayView {};

// A panel with animations of its own that the test ends by hand.
class AnimatedPanel : public PanelView, public IPanelAnimationsHandler {
public:
    // Starts as true, so the panel counts as still animating until the test calls
    // FinishAnimations.
    bool Animating = true;
    Event<bool>& AllAnimationsFinished() override { return _finished; }
    bool IsAnimationsFinished() const override { return !Animating; }
    void FinishAnimations() {
        // Cleared before the event is raised, so a listener that asks IsAnimationsFinished already
        // gets true.
        Animating = false;
        _finished.Raise(false);
    }

private:
    Event<bool> _finished;
};

// Prepares for PreparationSeconds of real time; refuses to open while ConditionsMet is false.
class FixtureAsyncPopup : public AsyncPopupView {
public:
    // Read when InitializeContent runs, so a test that wants another duration sets it before
    // opening the popup.
    float PreparationSeconds = 0.5f;
    bool ConditionsMet = true;
    // Counts each check, passed or refused; CheckedParams keeps the parameters of the latest one.
    int ConditionChecks = 0;
    std::shared_ptr<AsyncPopupParams> CheckedParams;

protected:
    bool CheckRequiredConditions(std::shared_ptr<AsyncPopupParams> params) override {
        ++ConditionChecks;
        CheckedParams = std::move(params);
        return ConditionsMet;
    }
    Routine InitializeContent() override { co_yield WaitForSecondsRealtime{PreparationSeconds}; }
};

namespace NavTypes {
// Names taken from CommonContentTypes follow the toolkit's constants, while the literals are this
// scene's own. Tests compare these strings with what the Active getters below return.
inline const std::string MainMenu = CommonContentTypes::MainMenuPanel;
inline const std::string InGame = "InGamePanel";
inline const std::string GameOver = "GameOverPanel";
inline const std::string Animated = "AnimatedPanel";
inline const std::string A = "PopupA";
inline const std::string B = "PopupB";
inline const std::string C = "PopupC";
inline const std::string D = "PopupD";
inline const std::string Async = "AsyncPopup";
inline const std::string Loading = CommonContentTypes::LoadingOverlay;
inline const std::string NoInternet = CommonContentTypes::NoInternetOverlay;
inline const std::string Consent = CommonContentTypes::IDFAAuthorizationOverlay;
}  // namespace NavTypes

// The scene is complete when the constructor returns, so a derived fixture can use the views in
// its own constructor. The view pointers are plain references into the scene and nothing here
// deletes through them.
class NavigationTest : public EngineTest {
protected:
    NavigationScene scene;
    PanelView* mainMenu = nullptr;
    PanelView* inGame = nullptr;
    PanelView* gameOver = nullptr;
    AnimatedPanel* animatedPanel = nullptr;
    PopupView* popupA = nullptr;
    PopupView* popupB = nullptr;
    PopupView* popupC = nullptr;
    PopupView* popupD = nullptr;
    FixtureAsyncPopup* asyncPopup = nullptr;
    OverlayView* loading = nullptr;
    OverlayView* noInternet = nullptr;
    OverlayView* consent = nullptr;
    // The content types whose popup finished opening, in order.
    std::vector<std::string> openedPopups;

    NavigationTest() {
        KesLog::SetDebugModeOn(true);
        scene = NavigationScene::Build();
        mainMenu = &scene.AddPanel<FixturePanel<0>>(NavTypes::MainMenu);
        inGame = &scene.AddPanel<FixturePanel<1>>(NavTypes::InGame);
        gameOver = &scene.AddPanel<FixturePanel<2>>(NavTypes::GameOver);
        animatedPanel = &scene.AddPanel<AnimatedPanel>(NavTypes::Animated);
        popupA = &AddPopupWithButton<FixturePopup<0>>(NavTypes::A);
        popupB = &AddPopupWithButton<FixturePopup<1>>(NavTypes::B);
        popupC = &AddPopupWithButton<FixturePopup<2>>(NavTypes::C);
        popupD = &AddPopupWithButton<FixturePopup<3>>(NavTypes::D);
        asyncPopup = &AddPopupWithButton<FixtureAsyncPopup>(NavTypes::Async);
        loading = &scene.AddOverlay<FixtureOverlay<0>>(NavTypes::Loading);
        noInternet = &scene.AddOverlay<FixtureOverlay<1>>(NavTypes::NoInternet);
        consent = &scene.AddOverlay<FixtureOverlay<2>>(NavTypes::Consent);
        // Subscribed before the first step, so the list covers openings from the first frame on.
        // The listener captures this fixture and writes to its member.
        scene.popups->Opened.Subscribe([this](std::string type) { openedPopups.push_back(type); });
        engine.Step(kFrame);  // the managers' first-frame moments read the definitions
    }

    template <typename TView>
    TView& AddPopupWithButton(const std::string& type) {
        // The lambda captures nothing and works only on the root and view it is handed, so the
        // same code serves the plain popups and FixtureAsyncPopup.
        return scene.AddPopup<TView>(type, [](GameObject& root, TView& view) {
            view.SetCloseButton(&NavigationScene::AddCloseButton(root));
        });
    }

    // The default second is longer than the async popup's default preparation of 0.5 seconds, so
    // one call takes it past that wait. Tests that look at a moment in between pass a shorter
    // time.
    void Settle(double seconds = 1.0) { engine.RunFor(seconds, kFrame); }
    // The view is dereferenced unchecked, so it must not be null.
    bool Shown(const ContentBase* view) const { return view->gameObject().ActiveSelf(); }
    // Dimmed tells whether the background object is active, DimAlpha how opaque its image is. The
    // two can differ, so a test of a fade needs the alpha.
    bool Dimmed() const { return scene.background->gameObject().ActiveSelf(); }
    float DimAlpha() const { return scene.backgroundImage->GetColor().a; }
    // An empty string stands for no active view, which lets a test compare the result with a
    // content type without a null check. The two getters after this one follow the same rule for
    // their managers.
    std::string ActivePopup() const {
        const ContentBase* view = scene.popups->ActiveView.Get();
        return view ? view->ContentType : "";
    }
    std::string ActivePanel() const {
        const ContentBase* view = scene.panels->ActiveView.Get();
        return view ? view->ContentType : "";
    }
    std::string ActiveOverlay() const {
        const ContentBase* view = scene.overlays->ActiveView.Get();
        return view ? view->ContentType : "";
    }
};
