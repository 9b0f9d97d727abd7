// What a caller passes to open content; panels, popups and overlays derive their own kinds.
// Parameters are shared: the opener, the manager and the view hold the same object.
#pragma once

#include <functional>
#include <memory>
#include <string>

class ContentParams {
public:
    ContentParams() = default;
    explicit ContentParams(std::string contentType) : ContentType(std::move(contentType)) {}
    virtual ~ContentParams() = default;

    std::string ContentType;
    // Called once when the view has closed, with its outcome.
    std::function<void(bool isSuccess)> CloseCallback;
    // Called once when the view has finished opening.
    std::function<void()> OpenCallback;

    // A short text form for log lines.
    virtual std::string ToString() const { return "{ContentType: " + ContentType + "}"; }
};
