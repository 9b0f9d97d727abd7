/*
 * Scales an overlay in and out with a tween, or switches it at once when the stored parameters
 * turn the animation off. OpenOverlay stores those parameters first, because Animated reads them
 * for the opening and again for the later close. The close button is hidden while the scale moves
 * and shown when the opening ends. A click on it goes to the overlay manager, which then closes
 * the view.
 */
#include "toolkit/navigation/overlay_view.h"

#include "platform/animation/tween.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/overlay_manager.h"
#include "toolkit/navigation/popup_view.h"

void OverlayView::SetCloseButton(Button* button, std::vector<GameObject*> elements) {
    _closeButton = button;
    _closeButtonElements.assign(elements.begin(), elements.end());
}

void OverlayView::OpenOverlay(std::shared_ptr<OverlayParams> params) {
    _overlayParams = params;
    Open(std::move(params));
    SetCloseButtonVisibility(false);
    Transform& t = transform();
    t.DOKill();  // a close still animating must not hide the overlay again
    // An animated close leaves the scale at kHiddenScale, and the unanimated path below has no
    // tween to bring it back to full size.
    t.SetLocalScale(Vector3(1.0f));
    if (!Animated()) {
        OnOpened();
        SetCloseButtonVisibility(true);
        return;
    }
    t.SetLocalScale(Vector3(PopupView::kHiddenScale));
    t.DOScale(1.0f, PopupView::kOpeningSeconds).SetEase(Ease::OutBack).SetSpeed(1.0f).OnComplete([this] {
        OnOpened();
        SetCloseButtonVisibility(true);
    });
}

void OverlayView::Open(std::shared_ptr<OverlayParams> params) { ContentBase::Open(std::move(params)); }

void OverlayView::Close() {
    SetCloseButtonVisibility(false);
    Transform& t = transform();
    t.DOKill();  // an opening cut short must not report the overlay opened after it closed
    if (!Animated()) {
        ContentBase::Close();
        OnClosed();
        return;
    }
    t.DOScale(PopupView::kHiddenScale, PopupView::kClosingSeconds).SetEase(Ease::InBack).OnComplete([this] {
        ContentBase::Close();
        OnClosed();
    });
}

void OverlayView::CloseButtonClicked() {
    Button* button = _closeButton.Get();
    if (!button || !button->gameObject().ActiveInHierarchy()) return;
    if (OverlayManager* overlays = Nav::Overlay()) overlays->Close();
}

void OverlayView::SetCloseButtonVisibility(bool visible) {
    Button* button = _closeButton.Get();
    if (!button) return;
    for (const auto& element : _closeButtonElements)
        if (GameObject* go = element.Get()) go->SetActive(visible);
    button->gameObject().SetActive(visible);
    // Unsubscribing first keeps a single subscription when the button is shown twice in a row, so
    // one click asks for one close.
    button->OnClick.Unsubscribe(this, &OverlayView::CloseButtonClicked);
    if (visible) button->OnClick.Subscribe(this, &OverlayView::CloseButtonClicked);
}

void OverlayView::OnDestroy() {
    if (Button* button = _closeButton.Get()) button->OnClick.UnsubscribeAll(this);
}
