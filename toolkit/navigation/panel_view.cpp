/*
 * Keeps the parameters of the latest opening next to the base open and close, and hands callers a
 * copy instead of the stored object.
 */
#include "toolkit/navigation/panel_view.h"

void PanelView::OpenPanel(std::shared_ptr<PanelParams> params) {
    _panelParams = params;
    Open(std::move(params));
}

void PanelView::ClosePanel() {
    Close();
    OnClosed();
}

std::shared_ptr<PanelParams> PanelView::GetParameters() const {
    return _panelParams ? _panelParams->CreateShallowCopy() : nullptr;
}

void PanelView::Open(std::shared_ptr<PanelParams> params) { ContentBase::Open(std::move(params)); }
