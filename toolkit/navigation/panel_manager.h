// The panel layer: exactly one panel at a time; a change closes the active panel and opens the
// next one physics step after the close.
#pragma once

#include <memory>
#include <string>

#include "toolkit/navigation/content_manager_base.h"
#include "toolkit/navigation/panel_params.h"
#include "toolkit/navigation/panel_view.h"

class PanelManager : public ContentManagerBase {
public:
    PanelView* ActivePanelView() const { return dynamic_cast<PanelView*>(ActiveView.Get()); }

    PanelView* Open(const std::string& contentType);
    // Null (error logged) while a panel is active or for an undefined type.
    virtual PanelView* Open(std::shared_ptr<PanelParams> params);
    void ChangePanel(const std::string& contentType);
    // Does nothing when the panel of that type is already active, whatever the parameters.
    void ChangePanel(std::shared_ptr<PanelParams> params);
    // Closes the active panel at once.
    void Close() override;
    // Throws std::invalid_argument for an undefined type; null when the definition is no panel.
    PanelView* GetPanelView(const std::string& contentType);

    KesLog Log{"PanelManager", DebugLevels::Info};

protected:
    void ContentClosed(bool isSuccess) override;
};
