// The overlay shown while the device is offline: it closes itself when the connection returns.
#pragma once

#include <memory>

#include "toolkit/navigation/overlay_view.h"

class NoInternetOverlay : public OverlayView {
public:
    using OverlayView::Open;
    void Open(std::shared_ptr<OverlayParams> params) override;
    void Close() override;

protected:
    void OnDestroy() override;

private:
    void OnConnectionStatusChanged(bool hasConnection);
};
