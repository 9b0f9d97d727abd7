// The check a level's field passes when the level is loaded, so that a bad asset is a clear
// error naming the level and the field instead of a level nobody can complete.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/field/field_shape.h"
#include "platform/core/math.h"

// What a level asset says about its field.
struct FieldDescription {
    FieldShape shape = FieldShape::Circle;
    float radius = 8.75f;          // circle and square
    std::vector<Vector3> corners;  // NGon: in order around the boundary, either winding
};

// The largest field there is: room for many more than the shipped fields (7 to 9 m), small enough
// that the camera still frames it and the physics stays accurate.
struct FieldLimits {
    // A circle's radius, a square's half side, a polygon corner's distance from the centre.
    static constexpr float MaxRadius = 50.0f;  // metres
    static constexpr size_t MaxCorners = 64;
};

class LevelFieldError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Throws LevelFieldError, naming the level and the offending field ("fieldShape",
// "fieldRadius", "nGonCorners"), unless the field is playable: a radius above 0 and at most
// FieldLimits::MaxRadius for a circle or square; for an NGon 3 to FieldLimits::MaxCorners
// distinct corners, none further than MaxRadius from the centre, forming a convex polygon that
// does not cross itself and has no three corners in a line (heights play no part).
void ValidateLevelField(std::string_view levelName, const FieldDescription& field);
