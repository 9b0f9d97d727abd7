/*
 * Opens a popup in two stages: OpenPopup keeps the view hidden behind an optional loading overlay
 * while one coroutine prepares the content and another watches the time limit. When preparation
 * completes, the watcher is stopped, the overlay is closed, and ShowPopup opens the view. Closing
 * before that point stops both coroutines and the overlay. The flags _preparing and _watching
 * record which keyed routines belong to this view, and _contentInitialized separates the two
 * stages.
 */
#include "toolkit/navigation/async_popup_view.h"

#include "platform/core/object.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/nav_clock.h"
#include "toolkit/navigation/overlay_manager.h"

bool AsyncPopupView::OpenPopup(std::shared_ptr<PopupParams> params) {
    _contentInitialized = false;
    _popupOpened = false;
    auto asyncParams = std::dynamic_pointer_cast<AsyncPopupParams>(params);
    // Plain PopupParams are converted and so get no time limit and the default overlay. Null stays
    // null and ends in the refusal below.
    _popupParams = asyncParams ? asyncParams : params ? std::make_shared<AsyncPopupParams>(*params) : nullptr;
    Initialize(params);  // the view stays hidden until its content is ready
    // The check receives asyncParams, which is null when the caller passed plain PopupParams, so
    // an implementation must not assume it is set.
    if (!_popupParams || !CheckRequiredConditions(asyncParams)) {
        // The base version is called directly because no routine or overlay has been started for
        // this opening yet.
        PopupView::ClosePopup();
        return false;
    }
    if (_popupParams->ShowLoadingOverlay)
        if (OverlayManager* overlays = Nav::Overlay())
            overlays->Open(std::make_shared<OverlayParams>(_popupParams->LoadingOverlayContentType, false,
                                                           false, false));
    // With no limit the deadline is the largest date, which the watcher's comparison never passes.
    _toBeClosedAt = _popupParams->WaitTimeInSeconds == -1
                        ? DateTime::MaxValue()
                        : NavClock::UtcNow().AddSeconds(_popupParams->WaitTimeInSeconds);
    StartRoutines();
    return true;
}

// Both routines are keyed by their definition: a second view preparing beside this one gets
// no watcher, the scheduler refusing the key in use.
void AsyncPopupView::StartRoutines() {
    // Numbers this opening so that a late callback can be recognised. If the view is reopened as
    // 2, a callback that captured 1 changes nothing.
    const uint64_t opening = ++_opening;
    ObjectPtr<AsyncPopupView> self(this);

    Routine watcher = WaitTimer();
    _waitTimerCoroutine = watcher.OwnerClass() + watcher.Definition();
    // Read before the start, when a key in use can only mean someone else's routine. It is also
    // set before the start, so that a callback running during it is not overwritten.
    _watching = !CoroutineController::Coroutines().contains(_waitTimerCoroutine);
    CoroutineController::StartCoroutine(std::move(watcher), false, [self, opening](bool) {
        if (AsyncPopupView* view = self.Get(); view && view->_opening == opening) view->_watching = false;
    });

    Routine preparation = InitializeContent();
    _contentInitializationCoroutine = preparation.OwnerClass() + preparation.Definition();
    _preparing = !CoroutineController::Coroutines().contains(_contentInitializationCoroutine);
    CoroutineController::StartCoroutine(std::move(preparation), false, [self, opening](bool isStopped) {
        // The view may be destroyed before the callback runs, so it is reached through the
        // ObjectPtr and not through this.
        AsyncPopupView* view = self.Get();
        if (!view || view->_opening != opening) return;
        view->_preparing = false;
        view->OnContentInitialized(isStopped);
    });
}

void AsyncPopupView::OnContentInitialized(bool isStopped) {
    // A stopped preparation must not show the popup.
    if (isStopped) return;
    // The watcher goes first, so the time limit cannot close a popup whose content is ready.
    if (_watching && CoroutineController::IsCoroutineRunning(_waitTimerCoroutine))
        CoroutineController::StopCoroutine(_waitTimerCoroutine);
    _watching = false;
    _contentInitialized = true;
    OverlayManager* overlays = Nav::Overlay();
    // Only our own loading overlay is waited for; another overlay showing is not ours to close.
    if (!_popupParams->ShowLoadingOverlay || !overlays ||
        !overlays->CompareActiveContentType(_popupParams->LoadingOverlayContentType)) {
        ShowPopup();
        return;
    }
    // Subscribed before Close, so the event is caught even if it is raised during that call.
    overlays->Closed.Subscribe(this, &AsyncPopupView::OnLoadingOverlayClosed);
    overlays->Close();
}

void AsyncPopupView::OnLoadingOverlayClosed(std::string contentType) {
    // Another overlay's closing is ignored and leaves the subscription waiting for ours.
    if (!_popupParams || contentType != _popupParams->LoadingOverlayContentType) return;
    if (OverlayManager* overlays = Nav::Overlay())
        overlays->Closed.Unsubscribe(this, &AsyncPopupView::OnLoadingOverlayClosed);
    // ClosePopup clears the flag, so a popup closed while its overlay was still closing is not
    // shown afterwards.
    if (_contentInitialized) ShowPopup();
}

void AsyncPopupView::ShowPopup() {
    Open(std::shared_ptr<PopupParams>(_popupParams));
    SetCloseButtonVisibility(false);
    OpeningAnimation();
}

void AsyncPopupView::OnOpened() {
    PopupView::OnOpened();
    _popupOpened = true;
}

void AsyncPopupView::CloseButtonClicked() {
    // Clicks are ignored until OnOpened has set the flag.
    if (!_popupOpened) return;
    PopupView::CloseButtonClicked();
}

void AsyncPopupView::ClosePopup() {
    // Only an unfinished preparation has routines and a loading overlay to clean up. The overlay
    // is closed only if the active one has our content type.
    if (!_contentInitialized) {
        StopRoutines();
        OverlayManager* overlays = Nav::Overlay();
        if (overlays && _popupParams &&
            overlays->CompareActiveContentType(_popupParams->LoadingOverlayContentType))
            overlays->Close();
    }
    PopupView::ClosePopup();
    _contentInitialized = false;
}

// The ownership flags are tested before the keys, because another view of the same class can hold
// a routine under the same key. Without them this view would stop that one's work.
void AsyncPopupView::StopRoutines() {
    if (_preparing && CoroutineController::IsCoroutineRunning(_contentInitializationCoroutine))
        CoroutineController::StopCoroutine(_contentInitializationCoroutine);
    if (_watching && CoroutineController::IsCoroutineRunning(_waitTimerCoroutine))
        CoroutineController::StopCoroutine(_waitTimerCoroutine);
    _preparing = false;
    _watching = false;
}

Routine AsyncPopupView::WaitTimer() {
    while (true) {
        // The deadline is checked once per poll, so closing can come about one kWatcherPollSeconds
        // late.
        if (NavClock::UtcNow() > _toBeClosedAt) {
            _log.Info("Waiting timer has finished. Closing popup!", "WaitTimer");
            // This leads to StopRoutines, which may ask this very coroutine to stop, so nothing
            // but the return follows.
            ClosePopup();
            co_return;
        }
        co_yield WaitForSecondsRealtime{kWatcherPollSeconds};
    }
}

bool AsyncPopupView::CheckRequiredConditions(std::shared_ptr<AsyncPopupParams> /*params*/) { return true; }

// Preparation here is a single frame's wait, after which the completion callback goes on to show
// the popup.
Routine AsyncPopupView::InitializeContent() { co_yield NextFrame{}; }

void AsyncPopupView::OnDestroy() {
    // The routines run on this view; they must take no step after it is gone.
    StopRoutines();
    // Removes the overlay handler if the view goes while waiting for the overlay to close.
    if (OverlayManager* overlays = Nav::Overlay()) overlays->Closed.UnsubscribeAll(this);
    PopupView::OnDestroy();
}
