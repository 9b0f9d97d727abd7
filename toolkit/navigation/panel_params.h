// Parameters of a panel opening; game panels derive their own.
#pragma once

#include <memory>
#include <string>

#include "toolkit/navigation/content_params.h"

class PanelParams : public ContentParams {
public:
    PanelParams() = default;
    explicit PanelParams(std::string contentType) : ContentParams(std::move(contentType)) {}

    // A new object of the same run-time class with every field copied as it is (references
    // shared). Each derived class overrides it with its own class.
    virtual std::shared_ptr<PanelParams> CreateShallowCopy() const {
        return std::make_shared<PanelParams>(*this);
    }
};
