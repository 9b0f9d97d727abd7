/*
 * Runs a popup's opening and closing motion and ties the close button to it. Opening and restoring
 * take the same path: hide the button, start the opening tween, and let its completion call
 * OnOpened and show the button. An animated close runs the opposite tween, whose completion closes
 * the content and calls OnClosed, while ClosePopupNow makes those two calls at once. A click on
 * the button goes through the popup manager instead of closing the view itself.
 */
#include "toolkit/navigation/popup_view.h"

#include "platform/animation/tween.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/popup_manager.h"

void PopupView::SetCloseButton(Button* button, std::vector<GameObject*> elements) {
    _closeButton = button;
    _closeButtonElements.assign(elements.begin(), elements.end());
}

bool PopupView::OpenPopup(std::shared_ptr<PopupParams> params) {
    Open(std::move(params));
    SetCloseButtonVisibility(false);
    OpeningAnimation();
    return true;
}

bool PopupView::RestorePopup(std::any info) {
    Restore(std::move(info));
    SetCloseButtonVisibility(false);
    OpeningAnimation();
    return true;
}

void PopupView::Restore(std::any /*info*/) { InternalActivateContent(); }

void PopupView::Open(std::shared_ptr<PopupParams> params) { ContentBase::Open(std::move(params)); }

// A new animation ends the one still running: an opening cut short by a close must not report
// the popup opened (or show its close button) after it has closed.
void PopupView::OpeningAnimation() {
    Transform& t = transform();
    t.DOKill();
    t.SetLocalScale(Vector3(kHiddenScale));
    t.DOScale(1.0f, kOpeningSeconds).SetEase(Ease::OutBack).SetSpeed(1.0f).OnComplete([this] {
        OnOpened();
        SetCloseButtonVisibility(true);
    });
}

void PopupView::ClosingAnimation() {
    Transform& t = transform();
    t.DOKill();
    // No start scale is set, so a close during the opening shrinks from the scale reached so far.
    t.DOScale(kHiddenScale, kClosingSeconds).SetEase(Ease::InBack).OnComplete([this] {
        ContentBase::Close();
        OnClosed();
    });
}

void PopupView::Close() {
    SetCloseButtonVisibility(false);
    ClosingAnimation();
}

void PopupView::ClosePopup() {
    SetCloseButtonVisibility(false);
    ClosingAnimation();
}

void PopupView::ClosePopupNow() {
    // Without this, a closing tween already under way would later close the content and call
    // OnClosed a second time.
    transform().DOKill();
    SetCloseButtonVisibility(false);
    ContentBase::Close();
    OnClosed();
}

void PopupView::CloseButtonClicked() {
    Button* button = _closeButton.Get();
    if (!button || !button->gameObject().ActiveInHierarchy()) return;
    if (PopupManager* popups = Nav::Popup()) popups->Close();
}

void PopupView::SetCloseButtonVisibility(bool visible) {
    Button* button = _closeButton.Get();
    if (!button) return;
    for (const auto& element : _closeButtonElements)
        if (GameObject* go = element.Get()) go->SetActive(visible);
    button->gameObject().SetActive(visible);
    // Removed first, so the listener is never there twice.
    button->OnClick.Unsubscribe(this, &PopupView::CloseButtonClicked);
    // A hidden button is left without the listener, so visibility and clickability change
    // together.
    if (visible) button->OnClick.Subscribe(this, &PopupView::CloseButtonClicked);
}

void PopupView::OnDestroy() {
    // The button may outlive the view, and a listener left on it would call into a destroyed
    // object.
    if (Button* button = _closeButton.Get()) button->OnClick.UnsubscribeAll(this);
}
