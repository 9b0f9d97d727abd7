#include "game/screens/no_internet_overlay.h"

#include "toolkit/utils/internet_connection_controller.h"

void NoInternetOverlay::Open(std::shared_ptr<OverlayParams> params) {
    OverlayView::Open(std::move(params));
    // Opened again without a close in between, it must still listen once.
    InternetConnectionController::StatusChanged.Unsubscribe(this,
                                                            &NoInternetOverlay::OnConnectionStatusChanged);
    InternetConnectionController::StatusChanged.Subscribe(this,
                                                          &NoInternetOverlay::OnConnectionStatusChanged);
}

void NoInternetOverlay::Close() {
    // Before the close: without animation it finishes at once, and a listener may open this
    // overlay again before the close returns.
    InternetConnectionController::StatusChanged.Unsubscribe(this,
                                                            &NoInternetOverlay::OnConnectionStatusChanged);
    OverlayView::Close();
}

void NoInternetOverlay::OnDestroy() {
    InternetConnectionController::StatusChanged.Unsubscribe(this,
                                                            &NoInternetOverlay::OnConnectionStatusChanged);
    OverlayView::OnDestroy();
}

void NoInternetOverlay::OnConnectionStatusChanged(bool hasConnection) {
    if (hasConnection) CloseOverlay();
}
