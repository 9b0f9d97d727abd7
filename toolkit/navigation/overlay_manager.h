// The overlay layer: the topmost screens, one at a time when opened by content type.
#pragma once

#include <memory>
#include <string>

#include "toolkit/navigation/content_manager_base.h"
#include "toolkit/navigation/overlay_params.h"
#include "toolkit/navigation/overlay_view.h"

class OverlayManager : public ContentManagerBase {
public:
    OverlayView* ActiveOverlayView() const { return dynamic_cast<OverlayView*>(ActiveView.Get()); }

    // Refused (error logged, null) while an overlay is active.
    OverlayView* Open(const std::string& contentType);
    // Opens without the one-overlay test: over an active overlay, the new one becomes the
    // active one and the old one is not closed.
    virtual OverlayView* Open(std::shared_ptr<OverlayParams> params);
    void Close() override;
    void CloseButtonClicked();
    // Throws std::out_of_range for an undefined type; null when the definition is no overlay.
    OverlayView* GetOverlayView(const std::string& contentType);

    KesLog Log{"OverlayManager", DebugLevels::Info};

protected:
    void ContentClosed(bool isSuccess) override;
};
