// A full-screen panel: opens and closes at once; concrete panels override the view operations.
#pragma once

#include <memory>

#include "toolkit/navigation/content_base.h"
#include "toolkit/navigation/panel_params.h"

class PanelView : public ContentBase {
public:
    using ContentBase::Open;

    // Stores the parameters, then opens with them.
    void OpenPanel(std::shared_ptr<PanelParams> params);
    // Closes, then reports the close.
    void ClosePanel();
    // A shallow copy of the stored parameters (null when never opened).
    std::shared_ptr<PanelParams> GetParameters() const;

    virtual void Open(std::shared_ptr<PanelParams> params);

protected:
    const std::shared_ptr<PanelParams>& Parameters() const { return _panelParams; }

private:
    friend class PanelManager;
    std::shared_ptr<PanelParams> _panelParams;
};
