// The base of every view: a scene object shown by activating it and hidden by deactivating it,
// opened and closed by its manager, raising Opening, Opened and Closed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "toolkit/navigation/content_params.h"

class ContentBase : public Behaviour {
public:
    // Overwritten from the parameters on every opening.
    std::string ContentType;
    std::function<void(bool isSuccess)> CloseCallback;
    std::function<void()> OpenCallback;

    // The parameters of the current or last opening.
    const std::shared_ptr<ContentParams>& Params() const { return _params; }

    Event<> Opened;
    Event<bool> Closed;
    Event<> Opening;

    // Copies the parameters and activates the view.
    virtual void Open(std::shared_ptr<ContentParams> params);
    // Deactivates the view; nothing is raised.
    virtual void Close();
    // Raises Opened, then the open callback.
    virtual void OnOpened();
    // Raises Closed with the outcome, then the close callback: once for each opening, so a view
    // whose own Close reports it (the game's panels) is not reported again by its manager.
    virtual void OnClosed();

protected:
    void Initialize(std::shared_ptr<ContentParams> params);
    void InternalActivateContent();
    void OnOpening();

    // The outcome handed to Closed and the close callback; concrete views set it.
    bool IsSuccess() const { return _isSuccess; }
    void SetIsSuccess(bool success) { _isSuccess = success; }

private:
    std::shared_ptr<ContentParams> _params;
    bool _isSuccess = false;
    bool _closeReported = false;  // since the last opening
};
