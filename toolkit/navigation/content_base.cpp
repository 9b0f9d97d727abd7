#include "toolkit/navigation/content_base.h"

#include "platform/core/game_object.h"

void ContentBase::Initialize(std::shared_ptr<ContentParams> params) {
    _closeReported = false;
    _params = std::move(params);
    if (!_params) return;
    OpenCallback = _params->OpenCallback;
    CloseCallback = _params->CloseCallback;
    ContentType = _params->ContentType;
}

void ContentBase::Open(std::shared_ptr<ContentParams> params) {
    Initialize(std::move(params));
    InternalActivateContent();
}

void ContentBase::InternalActivateContent() {
    _closeReported = false;
    gameObject().SetActive(true);
    Opening.Raise();
}

void ContentBase::OnOpening() { Opening.Raise(); }

void ContentBase::Close() { gameObject().SetActive(false); }

// The callbacks are taken before the raise: a listener may reopen this view, and the new
// opening's callbacks belong to the new opening.
void ContentBase::OnOpened() {
    auto callback = OpenCallback;
    Opened.Raise();
    if (callback) callback();
}

void ContentBase::OnClosed() {
    if (_closeReported) return;
    _closeReported = true;
    const bool success = _isSuccess;
    auto callback = CloseCallback;
    Closed.Raise(success);
    if (callback) callback(success);
}
