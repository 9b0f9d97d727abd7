// A topmost screen (loading, no internet, consent): scales in and out like a popup, or appears
// and disappears at once when its parameters turn the animation off.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "toolkit/navigation/content_base.h"
#include "toolkit/navigation/overlay_params.h"

class OverlayView : public ContentBase {
public:
    using ContentBase::Open;

    Button* CloseButton() const { return _closeButton.Get(); }
    void SetCloseButton(Button* button, std::vector<GameObject*> elements = {});

    void OpenOverlay(std::shared_ptr<OverlayParams> params);
    void CloseOverlay() { Close(); }

    virtual void Open(std::shared_ptr<OverlayParams> params);
    // Asks the overlay manager to close, when the close button is there and showing.
    virtual void CloseButtonClicked();
    virtual void SetCloseButtonVisibility(bool visible);
    void Close() override;

protected:
    const std::shared_ptr<OverlayParams>& CurrentOverlayParams() const { return _overlayParams; }
    void OnDestroy() override;

private:
    ObjectPtr<Button> _closeButton;
    std::vector<ObjectPtr<GameObject>> _closeButtonElements;
    std::shared_ptr<OverlayParams> _overlayParams;

    bool Animated() const { return !_overlayParams || _overlayParams->AnimationEnabled; }
};
