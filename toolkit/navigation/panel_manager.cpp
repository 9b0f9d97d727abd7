/*
 * Opens, swaps and closes full-screen panels while keeping a single one active. Open refuses when
 * a panel is already active, so ChangePanel cannot simply call it: it passes the opening to
 * CloseAndDo as an action to run after the close. Close reports the end of the panel itself
 * through OnClosed, as no animation has to finish first.
 */
#include "toolkit/navigation/panel_manager.h"

#include <fmt/format.h>

#include <stdexcept>

PanelView* PanelManager::Open(const std::string& contentType) {
    return Open(std::make_shared<PanelParams>(contentType));
}

PanelView* PanelManager::Open(std::shared_ptr<PanelParams> params) {
    if (ContentBase* active = ActiveView.Get()) {
        Log.Error(active->ContentType + " is ALREADY opened. Close it or use ChangePanel", "Open");
        return nullptr;
    }
    if (params && Log.Passes(DebugLevels::Debug)) Log.Debug("Opening Panel: " + params->ContentType, "Open");
    ContentBase* view = Initialize(params);
    if (!view) return nullptr;
    if (PanelView* panel = ActivePanelView()) {
        panel->OpenPanel(std::move(params));
        return panel;
    }
    // The active view is no PanelView here. It is still opened with the parameters, but the caller
    // gets null, so a null result does not prove that nothing opened.
    view->Open(std::move(params));
    return nullptr;
}

void PanelManager::ChangePanel(const std::string& contentType) {
    ChangePanel(std::make_shared<PanelParams>(contentType));
}

void PanelManager::ChangePanel(std::shared_ptr<PanelParams> params) {
    if (!params) {
        Log.Error("Content Params could NOT be found!", "ChangePanel");
        return;
    }
    if (CompareActiveContentType(params->ContentType)) return;
    if (Log.Passes(DebugLevels::Debug)) Log.Debug("Changing Panel To: " + params->ContentType, "ChangePanel");
    // The action runs later, when this manager may be gone, so it goes through a handle that is
    // tested before use.
    ObjectPtr<PanelManager> self(this);
    CloseAndDo([self, params] {
        if (PanelManager* manager = self.Get()) manager->Open(params);
    });
}

void PanelManager::Close() {
    ContentManagerBase::Close();
    // Held in a local so that Close and OnClosed reach the same view, whatever happens to
    // ActiveView between the two calls.
    ContentBase* view = ActiveView.Get();
    if (!view) return;
    if (Log.Passes(DebugLevels::Debug)) Log.Debug("Closing Panel: " + view->ContentType, "Close");
    view->Close();
    view->OnClosed();
}

void PanelManager::ContentClosed(bool isSuccess) {
    if (ContentBase* view = ActiveView.Get(); view && Log.Passes(DebugLevels::Debug))
        Log.Debug("Panel Closed: " + view->ContentType, "ContentClosed");
    ContentManagerBase::ContentClosed(isSuccess);
}

PanelView* PanelManager::GetPanelView(const std::string& contentType) {
    const ContentDefinitionDictionary& definitions = Definitions();
    if (!definitions.ContainsKey(contentType))
        throw std::invalid_argument(fmt::format("Content type {0} is not defined as a panel!", contentType));
    return dynamic_cast<PanelView*>(definitions.At(contentType).Get());
}
