/*
 * Clears the success flag after opening and calls OnClosed directly after closing.
 */
#include "game/screens/loading_panel.h"

void LoadingPanel::Open(std::shared_ptr<PanelParams> params) {
    PanelView::Open(std::move(params));
    SetIsSuccess(false);
}

void LoadingPanel::Close() {
    ContentBase::Close();
    OnClosed();
}
