// A level's field is checked on load: every bad field is an error naming the level and the
// field, and every playable one passes.
#include "game/field/field_validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/scene/crowd_level.h"

namespace {

// Feeds hand-built field descriptions to ValidateLevelField. A table of bad ones must each throw a
// LevelFieldError whose text holds the level name, the quoted field name and a phrase giving the
// cause; a list of playable ones must pass silently. Each shape is judged by its own data: circles
// and squares by the radius, polygons by their corners.
TEST(FieldValidation, BadFieldsAreErrorsNamingTheLevelAndTheField) {
    struct Case {
        const char* why;
        FieldDescription field;
        const char* fieldName;
        const char* says;
    };
    // Comparisons with NaN are false, so a check written as "radius <= 0" would let it through; it
    // has to be refused as a radius and as a coordinate.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"zero radius", {FieldShape::Circle, 0, {}}, "fieldRadius", "above 0"},
        {"negative half side", {FieldShape::Square, -2, {}}, "fieldRadius", "above 0"},
        {"no radius at all", {FieldShape::Circle, nan, {}}, "fieldRadius", "above 0"},
        {"no corners", {FieldShape::NGon, 8.75f, {}}, "nGonCorners", "at least 3"},
        {"two corners", {FieldShape::NGon, 8.75f, {{0, 0, 0}, {4, 0, 0}}}, "nGonCorners", "it has 2"},
        {"a dent",
         {FieldShape::NGon, 0, {{0, 0, 0}, {4, 0, 0}, {1, 0, 1}, {4, 0, 4}, {0, 0, 4}}},
         "nGonCorners",
         "not form a convex"},
        {"a bow tie", {FieldShape::NGon, 0, {{0, 0, 0}, {4, 0, 4}, {4, 0, 0}, {0, 0, 4}}}, "nGonCorners", ""},
        {"a star", {FieldShape::NGon, 0, {}}, "nGonCorners", "cross over"},
        {"three in a line",
         {FieldShape::NGon, 0, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {2, 0, 3}}},
         "nGonCorners",
         "one line"},
        {"a corner twice",
         {FieldShape::NGon, 0, {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {0, 0, 4}}},
         "nGonCorners",
         "same point"},
        {"a corner nowhere",
         {FieldShape::NGon, 0, {{0, 0, 0}, {4, 0, 0}, {nan, 0, 4}}},
         "nGonCorners",
         "not a finite"},
        {"an unknown shape", {static_cast<FieldShape>(7), 8.75f, {}}, "fieldShape", "unknown shape 7"},
    };
    // Each case is copied because the table is const and the star gets its corners added here.
    for (Case c : cases) {
        if (std::string(c.why) == "a star")  // a pentagram: every turn the same way, twice round
            for (int i = 0; i < 5; ++i) {
                // Going two fifths of a circle at a time gives 0, 144, 288, 72 and 216 degrees. A
                // test of the turning direction alone would take this for convex, so crossing
                // edges need a check of their own.
                const float a = 2 * 3.14159265f * static_cast<float>(i * 2) / 5;
                c.field.corners.push_back({std::cos(a) * 5, 0, std::sin(a) * 5});
            }
        try {
            ValidateLevelField("Level_7", c.field);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.why << " passed";
        } catch (const LevelFieldError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("Level_7"), std::string::npos) << c.why << ": " << message;
            EXPECT_NE(message.find(std::string("\"") + c.fieldName + "\""), std::string::npos)
                << c.why << ": " << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << c.why << ": " << message;
        }
    }
}

TEST(FieldValidation, PlayableFieldsPass) {
    // The polygons carry a radius of 0 on purpose: it would be an error for a circle or a square,
    // but must not matter where corners define the border. Likewise the first two have no corners
    // and need none.
    const std::vector<FieldDescription> fields = {
        {FieldShape::Circle, 8.75f, {}},
        {FieldShape::Square, 0.5f, {}},
        {FieldShape::NGon, 0, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}},
        {FieldShape::NGon, 0, {{0, 0, 10}, {10, 0, 0}, {0, 0, 0}}},                // the other winding
        {FieldShape::NGon, 0, {{0, 5, 0}, {10, -1, 0}, {10, 2, 10}, {0, 0, 10}}},  // heights play no part
        {FieldShape::NGon, 0, CrowdHexagon(9)},
    };
    for (const FieldDescription& f : fields) EXPECT_NO_THROW(ValidateLevelField("Level_1", f));
}

}  // namespace
