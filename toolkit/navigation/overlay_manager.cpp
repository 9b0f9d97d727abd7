/*
 * Opens and closes overlays on top of the base protocol: Initialize makes the view active, then
 * the view itself is opened with the same parameters. Closing runs the other way, announced first
 * and then passed to the view, whose Closed event ends in ContentClosed.
 */
#include "toolkit/navigation/overlay_manager.h"

#include <fmt/format.h>

OverlayView* OverlayManager::Open(const std::string& contentType) {
    if (ContentBase* active = ActiveView.Get()) {
        Log.Error(fmt::format("Can NOT open {0} overlay because {1} is ALREADY active!", contentType,
                              active->ContentType),
                  "Open");
        return nullptr;
    }
    return Open(std::make_shared<OverlayParams>(contentType, false, true, true));
}

OverlayView* OverlayManager::Open(std::shared_ptr<OverlayParams> params) {
    // Null parameters are let through to Initialize, which logs the error and returns null.
    if (params && Log.Passes(DebugLevels::Debug))
        Log.Debug("Opening Overlay: " + params->ContentType, "Open");
    ContentBase* view = Initialize(params);
    if (!view) return nullptr;
    OverlayView* overlay = ActiveOverlayView();
    // A view of another class is still opened, so a null result does not prove that nothing
    // opened.
    if (!overlay) {
        view->Open(std::move(params));
        return nullptr;
    }
    overlay->OpenOverlay(std::move(params));
    return overlay;
}

void OverlayManager::Close() {
    ContentManagerBase::Close();
    // Read after Closing is raised, since a listener may have changed the active view.
    ContentBase* view = ActiveView.Get();
    if (!view) return;
    if (Log.Passes(DebugLevels::Debug)) Log.Debug("Closing Overlay: " + view->ContentType, "Close");
    view->Close();
}

void OverlayManager::ContentClosed(bool isSuccess) {
    // Logged before the base call, which clears ActiveView.
    if (ContentBase* view = ActiveView.Get(); view && Log.Passes(DebugLevels::Debug))
        Log.Debug("Overlay Closed: " + view->ContentType, "ContentClosed");
    ContentManagerBase::ContentClosed(isSuccess);
}

void OverlayManager::CloseButtonClicked() {
    OverlayView* view = ActiveOverlayView();
    if (!view) {
        Log.Error("ActiveOverlayView is NULL!", "CloseButtonClicked");
        return;
    }
    view->CloseButtonClicked();
}

OverlayView* OverlayManager::GetOverlayView(const std::string& contentType) {
    // The cast gives null when the entry is empty or its view is not an OverlayView.
    return dynamic_cast<OverlayView*>(Definitions().At(contentType).Get());
}
