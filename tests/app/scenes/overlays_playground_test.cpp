// The overlays playground on the null renderer against gm-server: each key opens its screen,
// going offline shows the no-internet overlay until the connection is back.
#include "app/scenes/overlays_playground.h"

#include "game/screens/common_ui_controller.h"

#include <gtest/gtest.h>

#include "platform/device/input.h"
#include "toolkit/gm/gm_report_fixture.h"
#include "toolkit/navigation/common_content_types.h"

namespace {

class OverlaysPlaygroundTest : public GmReportTest {
protected:
    OverlaysPlayground* playground = nullptr;

    void SetUp() override {
        GmReportTest::SetUp();
        Settings::Load(GAME_CONFIG_DIR "/game.json");  // the shipped salt; the test's GM settings stay
        StartServer();
        engine.LoadScene([this] { playground = &BuildOverlaysPlayground(); });
        WaitGm();
    }

    void Press(KeyCode key) {
        Input::QueueKey(key, true);
        engine.Step(kFrame);
        Input::QueueKey(key, false);
        PumpFor(1.5);
    }
    // A press and release at the centre of the button, through the UI event system.
    void Tap(const Button& button) {
        const auto& rect = static_cast<const RectTransform&>(button.transform());
        const Vector3 centre = rect.TransformPoint({rect.Rect().Center(), 0});
        EventSystem::Current().QueuePointerDown({centre.x, centre.y});
        EventSystem::Current().QueuePointerUp({centre.x, centre.y});
        PumpFor(1.5);
    }
    std::string ActiveOverlay() const {
        const ContentBase* view = playground->navigation.overlays->ActiveView.Get();
        return view ? view->ContentType : "";
    }
    std::string ActivePopup() const {
        const ContentBase* view = playground->navigation.popups->ActiveView.Get();
        return view ? view->ContentType : "";
    }
};

}  // namespace

TEST_F(OverlaysPlaygroundTest, EachKeyOpensItsScreen) {
    EXPECT_EQ(playground->navigation.panels->ActiveView->ContentType, CommonContentTypes::MainMenuPanel);
    CommonUiController::Initialize();  // the player's start-up hook

    Press(KeyCode::C);
    EXPECT_EQ(ActiveOverlay(), CommonContentTypes::IDFAAuthorizationOverlay);
    Press(KeyCode::X);
    EXPECT_EQ(ActiveOverlay(), "");

    Press(KeyCode::L);
    EXPECT_EQ(ActiveOverlay(), CommonContentTypes::LoadingOverlay);
    Press(KeyCode::L);
    EXPECT_EQ(ActiveOverlay(), "");

    Press(KeyCode::N);
    EXPECT_EQ(ActiveOverlay(), CommonContentTypes::NoInternetOverlay);
    PumpFor(2);
    EXPECT_EQ(ActiveOverlay(), CommonContentTypes::NoInternetOverlay);
    Press(KeyCode::R);
    EXPECT_EQ(ActiveOverlay(), "");

    Press(KeyCode::U);
    EXPECT_EQ(ActivePopup(), CommonContentTypes::UpdateRequiredPopup);
}

TEST_F(OverlaysPlaygroundTest, TheMenuAndTheConsentOverlayTakeTaps) {
    CommonUiController::Initialize();
    Tap(*playground->consentButton);
    ASSERT_EQ(ActiveOverlay(), CommonContentTypes::IDFAAuthorizationOverlay);
    // The menu's button under the overlay takes no tap while the overlay shows.
    Tap(*playground->loadingButton);
    EXPECT_EQ(ActiveOverlay(), CommonContentTypes::IDFAAuthorizationOverlay);
    Tap(*playground->views.laterButton);
    EXPECT_EQ(ActiveOverlay(), "");
    Tap(*playground->loadingButton);
    EXPECT_EQ(ActiveOverlay(), CommonContentTypes::LoadingOverlay);
}
