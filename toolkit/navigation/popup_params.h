// Parameters of a popup opening: its place in the waiting line, force-show, and the sorting
// order the manager stamps on opening. Equal when their content types are equal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/navigation/content_params.h"
#include "toolkit/navigation/navigation_type.h"

class PopupParams : public ContentParams {
public:
    // showBackgroundImage is accepted for callers' sake and not kept: the dimming follows the
    // manager's list of transparent popups.
    explicit PopupParams(std::string contentType, ::NavigationType navigationType = ::NavigationType::Queue,
                         bool forceShow = false, bool showBackgroundImage = true);

    // May be changed to Stack by the manager.
    ::NavigationType NavigationType = ::NavigationType::Queue;
    // At the front of the line, passes the panel's blacklist (not a showing popup or the master
    // switch).
    bool ForceShow = false;
    // The manager canvas's sorting order + 5, stamped when the popup opens.
    int32_t SortingOrder = 0;

    // The typed comparison: same object or same content type.
    bool operator==(const PopupParams& other) const {
        return this == &other || ContentType == other.ContentType;
    }
    // The untyped comparison also asks for the same run-time class.
    bool Equals(const ContentParams& other) const;

    std::string ToString() const override;
};

template <>
struct std::hash<PopupParams> {
    size_t operator()(const PopupParams& p) const noexcept { return std::hash<std::string>{}(p.ContentType); }
};
