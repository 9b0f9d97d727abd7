/*
 * Builds, compares and prints the parameters of a popup request.
 */
#include "toolkit/navigation/popup_params.h"

#include <typeinfo>

PopupParams::PopupParams(std::string contentType, ::NavigationType navigationType, bool forceShow,
                         bool /*showBackgroundImage*/)
    : ContentParams(std::move(contentType)), NavigationType(navigationType), ForceShow(forceShow) {}

bool PopupParams::Equals(const ContentParams& other) const {
    if (this == &other) return true;
    // The exact class must match, so a derived object and a plain PopupParams with the same
    // ContentType differ here, although operator== accepts them as equal.
    return typeid(*this) == typeid(other) && ContentType == other.ContentType;
}

std::string PopupParams::ToString() const {
    return "{ContentType: " + ContentType +
           ", NavigationType: " + (NavigationType == ::NavigationType::Stack ? "Stack" : "Queue") +
           ", ForceShow: " + (ForceShow ? "true" : "false") + "}";
}
