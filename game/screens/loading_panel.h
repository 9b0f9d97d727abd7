// The panel shown from boot until the first level opens.
#pragma once

#include <memory>

#include "toolkit/navigation/panel_view.h"

class LoadingPanel : public PanelView {
public:
    void Open(std::shared_ptr<PanelParams> params) override;
    void Close() override;
};
