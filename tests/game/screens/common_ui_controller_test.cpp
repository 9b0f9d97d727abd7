// The common screens' wiring and the plain overlays: the update-required popup goes before a
// waiting queue popup and opens the store page; the no-internet overlay closes on a connection
// that is back, not on one that is lost.
#include "game/screens/common_ui_controller.h"

#include <gtest/gtest.h>

#include "common_overlays_fixture.h"
#include "toolkit/utils/internet_connection_controller.h"

TEST_F(CommonOverlaysTest, TheUpdateRequiredPopupGoesBeforeAWaitingQueuePopupAndOpensTheStorePage) {
    scene.popups->Register("QueuePopupA", NavigationType::Queue);
    scene.popups->Register("QueuePopupB", NavigationType::Queue);
    Settle();
    ASSERT_EQ(openedPopups, std::vector<std::string>{"QueuePopupA"});

    // The backend wants a newer client than "1.0": the GM controller says so once initialized.
    StartBackend({{"idfaAuthenticationOnInitialize", false}}, 2.0);
    StartGm();
    Settle();
    EXPECT_TRUE(log.Contains(LogType::Error, "Min Client Version requirement does NOT satisfied!"));
    EXPECT_EQ(openedPopups, std::vector<std::string>{"QueuePopupA"});

    scene.popups->Close("QueuePopupA");
    Settle();
    EXPECT_EQ(openedPopups,
              (std::vector<std::string>{"QueuePopupA", CommonContentTypes::UpdateRequiredPopup}));

    views.updateButton->OnClick.Raise();
    ASSERT_FALSE(Application::OpenedUrls().empty());
    EXPECT_EQ(Application::OpenedUrls().back(), "https://apps.store.test/app/id1234567");
    Settle();
    EXPECT_TRUE(Shown(views.updateRequired));
}

TEST_F(CommonOverlaysTest, TheNoInternetOverlayIgnoresALostConnectionAndClosesWhenItIsBack) {
    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    InternetConnectionController::Initialize();
    Settle();
    ASSERT_TRUE(InternetConnectionController::HasConnection());
    scene.overlays->Open(CommonContentTypes::NoInternetOverlay);
    Settle();

    Application::SetInternetReachability(NetworkReachability::NotReachable);
    Settle(2);
    EXPECT_FALSE(InternetConnectionController::HasConnection());
    EXPECT_TRUE(Shown(views.noInternet));

    Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    Settle(2);
    EXPECT_FALSE(Shown(views.noInternet));
    EXPECT_EQ(ActiveOverlay(), "");
    // Closed, it no longer listens.
    EXPECT_FALSE(InternetConnectionController::StatusChanged.HasListeners());
}

TEST_F(CommonOverlaysTest, TheLoadingOverlayOpensAndClosesAsAnyOverlay) {
    scene.overlays->Open(std::make_shared<LoadingOverlayParams>(false));
    EXPECT_TRUE(Shown(views.loading));
    scene.overlays->Close();
    EXPECT_FALSE(Shown(views.loading));
}
