// A dialog over the panel: scales in (0.3 s) and out (0.2 s); its close button is shown, and
// clickable, only while the popup is fully open.
#pragma once

#include <any>
#include <memory>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "toolkit/navigation/content_base.h"
#include "toolkit/navigation/popup_params.h"

class PopupView : public ContentBase {
public:
    using ContentBase::Open;

    static constexpr float kOpeningSeconds = 0.3f;
    static constexpr float kClosingSeconds = 0.2f;
    static constexpr float kHiddenScale = 0.3f;

    // The close button and the decorations shown with it; set in the scene, may be absent.
    Button* CloseButton() const { return _closeButton.Get(); }
    void SetCloseButton(Button* button, std::vector<GameObject*> elements = {});

    // Opens with the opening animation; false when the view refuses to open.
    virtual bool OpenPopup(std::shared_ptr<PopupParams> params);
    // Shows again with the parameters of the last opening.
    virtual bool RestorePopup(std::any info);
    virtual void Restore(std::any info);
    virtual void Open(std::shared_ptr<PopupParams> params);
    virtual void ClosePopup();
    virtual void ClosePopupNow();
    // Asks the popup manager to close, when the close button is there and showing.
    virtual void CloseButtonClicked();
    virtual void OpeningAnimation();
    virtual void ClosingAnimation();
    void Close() override;

    void SetCloseButtonVisibility(bool visible);
    void CleanCloseCallback() { CloseCallback = nullptr; }

protected:
    void OnDestroy() override;

private:
    ObjectPtr<Button> _closeButton;
    std::vector<ObjectPtr<GameObject>> _closeButtonElements;
};
