/*
 * Checks a level's field description and throws a LevelFieldError naming the level, the field and
 * the reason at the first rule it breaks. ValidateLevelField picks the checks by shape: a circle
 * or square needs only a usable radius, while an NGon goes through ValidateCorners. The corner
 * checks build on each other, from count and finite positions to distinct neighbours and finally
 * convexity, so their order matters.
 */
#include "game/field/field_validation.h"

#include <fmt/format.h>

#include <cmath>
#include <numbers>

namespace {

// Never returns, and the checks rely on that: code after a failed test may assume the test passed.
[[noreturn]] void Fail(std::string_view level, std::string_view field, const std::string& why) {
    throw LevelFieldError("level \"" + std::string(level) + "\": field \"" + std::string(field) +
                          "\": " + why);
}

// Drops the height, so corners are judged by x and z alone and their y is not checked.
Vector2 Flat(const Vector3& v) { return {v.x, v.z}; }
float Cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }

void ValidateCorners(std::string_view level, const std::vector<Vector3>& corners) {
    const size_t n = corners.size();
    if (n < 3)
        Fail(level, "nGonCorners", "an NGon field needs at least 3 corners, it has " + std::to_string(n));
    if (n > FieldLimits::MaxCorners)
        Fail(level, "nGonCorners",
             std::to_string(n) + " corners, at most " + std::to_string(FieldLimits::MaxCorners) +
                 " in a field");
    for (size_t i = 0; i < n; ++i) {
        // Has to come before the distance test, because a NaN distance is not greater than the
        // limit and would pass it.
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].z))
            Fail(level, "nGonCorners", "corner " + std::to_string(i) + " is not a finite position");
        if (const float reach = glm::length(Flat(corners[i])); reach > FieldLimits::MaxRadius)
            Fail(level, "nGonCorners",
                 fmt::format("corner {} is {} m from the centre, at most {} m", i, reach,
                             FieldLimits::MaxRadius));
    }
    // The modulo closes the polygon by pairing the last corner with the first. An edge of no
    // length has no direction, so the turn test below could not judge it.
    for (size_t i = 0; i < n; ++i)
        if (glm::length(Flat(corners[(i + 1) % n]) - Flat(corners[i])) < 1e-4f)
            Fail(level, "nGonCorners",
                 "corners " + std::to_string(i) + " and " + std::to_string((i + 1) % n) +
                     " are the same point");
    // Walking the corners in order, a convex polygon turns the same way at every corner and
    // turns once round in all; a self-crossing star turns the same way but more than once.
    float turning = 0;
    int side = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n, k = (i + 2) % n;
        const Vector2 in = Flat(corners[j]) - Flat(corners[i]);
        const Vector2 out = Flat(corners[k]) - Flat(corners[j]);
        const float inLength = glm::length(in), outLength = glm::length(out);
        const float cross = Cross(in, out);
        // Dividing the cross product by both lengths gives the sine of the turn, so this limit
        // does not depend on the polygon's size. An edge that doubles straight back also has a
        // sine of 0 and is refused here.
        if (std::abs(cross) <= 1e-5f * inLength * outLength)
            Fail(level, "nGonCorners",
                 "corners " + std::to_string(i) + ", " + std::to_string(j) + " and " + std::to_string(k) +
                     " lie on one line");
        const int turn = cross > 0 ? 1 : -1;
        // The first corner sets the side, so either winding order is accepted.
        if (side != 0 && turn != side)
            Fail(level, "nGonCorners",
                 "the corners do not form a convex polygon (corner " + std::to_string(j) +
                     " turns the other way)");
        side = turn;
        // Adds the signed angle of the turn. A square gives four turns of 90 degrees, 360 in all;
        // a five-pointed star gives five of 144, which is 720 and fails the test after the loop.
        turning += std::atan2(cross, glm::dot(in, out));
    }
    if (std::abs(std::abs(turning) - 2 * std::numbers::pi_v<float>) > 0.01f)
        Fail(level, "nGonCorners", "the corners cross over themselves (they wind round more than once)");
}

}  // namespace

void ValidateLevelField(std::string_view levelName, const FieldDescription& field) {
    switch (field.shape) {
        case FieldShape::Circle:
        case FieldShape::Square:
            // Written as a negation so that NaN is refused along with zero and negative values;
            // the second test catches infinity.
            if (!(field.radius > 0) || !std::isfinite(field.radius))
                Fail(levelName, "fieldRadius",
                     "a " + std::string(field.shape == FieldShape::Circle ? "Circle" : "Square") +
                         " field needs a radius above 0, it has " + std::to_string(field.radius));
            if (field.radius > FieldLimits::MaxRadius)
                Fail(levelName, "fieldRadius",
                     fmt::format("is {} m, at most {} m", field.radius, FieldLimits::MaxRadius));
            return;
        case FieldShape::NGon:
            ValidateCorners(levelName, field.corners);
            return;
    }
    // Reached when the shape holds a number outside the enum, such as 7 cast to FieldShape.
    Fail(levelName, "fieldShape",
         "unknown shape " + std::to_string(static_cast<int>(field.shape)) + " (Circle, Square or NGon)");
}
