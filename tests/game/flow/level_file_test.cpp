// Level templates as data: a bad file, or one past a limit, is an error naming the file and the
// field, the level list must name levels that exist, and the twenty shipped levels cover every
// field shape with crowds that grow from 8 to 34, each with a sky, an island and scenery of its
// own and props of several kinds and weights.
#include "game/flow/level_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "game/field/field_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_asset.h"
#include "platform/core/resources.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "support/engine_fixture.h"

namespace {

// Reads `text` as a level and returns the message of the LevelFileError it raises, or "" when the
// level loads. An exception of another type is not caught here, so it fails the calling test
// instead of passing for a file error.
std::string ErrorOf(const std::string& text) {
    try {
        // The level itself is thrown away. The path is fixed because the tests look for it in the
        // messages.
        ReadLevelFile(text, "Levels/Level_Test.json");
    } catch (const LevelFileError& e) {
        return e.what();
    }
    return "";
}

// A level that loads, shared by the first two tests. One character has a shirt and no yaw, the
// other a yaw and no shirt, so both must be optional. It leaves out the island and the scenery on
// purpose: the second test reads their defaults from it.
const char* kCircle =
    R"({"fieldShape": "Circle", "fieldRadius": 5, "sky": {"top": "#112233", "bottom": "#445566"},
    "characters": [{"position": [1, 2], "shirt": "#FF0000"}, {"position": [-1, 0], "yaw": 90}],
    "props": [{"kind": "barrel", "position": [0, 3], "size": [0.6, 1.2, 0.6], "mass": 5}]})";

}  // namespace

TEST(LevelFile, AGoodFileGivesItsFieldCrowdPropsAndSky) {
    const LevelDefinition level = ReadLevelFile(kCircle, "Levels/Level_Test.json");
    EXPECT_EQ(level.layout.shape, FieldShape::Circle);
    EXPECT_EQ(level.layout.radius, 5);
    ASSERT_EQ(level.layout.characters.size(), 2u);
    // A position in the file is [x, z] on the ground, so [1, 2] becomes x 1, y 0, z 2.
    EXPECT_EQ(level.layout.characters[0].position, (Vector3{1, 0, 2}));
    // The file's colours carry no alpha; they are read as opaque.
    EXPECT_EQ(level.layout.characters[0].look.shirt, (Color{1, 0, 0, 1}));
    EXPECT_EQ(level.layout.characters[1].yaw, 90);
    ASSERT_EQ(level.layout.props.size(), 1u);
    EXPECT_EQ(level.layout.props[0].kind, PropKind::Barrel);
    // A prop's position is its middle, lifted by half its height: the barrel is 1.2 high, so y is
    // 0.6.
    EXPECT_EQ(level.layout.props[0].position, (Vector3{0, 0.6f, 3})) << "stands on the ground";
    EXPECT_EQ(level.layout.props[0].mass, 5);
    // The green of "#112233" is 0x22, 34 of 255, about 0.133. Channels are scaled to 0..1.
    EXPECT_NEAR(level.skyTop.g, 0x22 / 255.0f, 1e-6);
}

TEST(LevelFile, TheIslandTheSeaAndTheSceneryRoundTheFieldAreRead) {
    // With no "island" and no "scenery" in the file, the layout still gets one disc to draw, but
    // no sea and no scenery.
    const LevelDefinition plain = ReadLevelFile(kCircle, "Levels/Level_Test.json");
    ASSERT_EQ(plain.layout.island.pieces.size(), 1u) << "without one, a plain disc";
    EXPECT_EQ(plain.layout.island.pieces[0].radius, 30);
    EXPECT_FALSE(plain.layout.island.sea);
    EXPECT_TRUE(plain.layout.scenery.empty());

    // Here the optional parts are all given. The field reaches 4 m from its centre along x and z,
    // so the pine at z 7 and the hut at x -6 both stand outside it, as the reader demands of
    // scenery.
    const LevelDefinition level = ReadLevelFile(
        R"({"fieldShape": "Square", "fieldRadius": 4, "sky": {"top": "#112233", "bottom": "#445566"},
        "characters": [{"position": [1, 2]}],
        "props": [{"kind": "ball", "position": [0, 1], "size": [0.6, 0.6, 0.6], "mass": 0.5}],
        "island": {"pieces": [[0, 0, 12], [6, 8, 5]], "color": "#00FF00", "shore": "#FFFF00",
                   "sea": "#0000FF"},
        "scenery": [{"kind": "pine", "position": [0, 7], "size": 1.5, "yaw": 30, "color": "#FF0000"},
                    {"kind": "hut", "position": [-6, 2]}]})",
        "Levels/Level_Test.json");
    EXPECT_EQ(level.layout.props[0].kind, PropKind::Ball);
    // Half of the ball's 0.6 height, the same rule as for the barrel above.
    EXPECT_EQ(level.layout.props[0].position, (Vector3{0, 0.3f, 1})) << "rests on the ground";
    const Island& island = level.layout.island;
    ASSERT_EQ(island.pieces.size(), 2u);
    // A disc is [x, z, radius]: [6, 8, 5] is centred on x 6, z 8 with a radius of 5.
    EXPECT_EQ(island.pieces[1].centre, (Vector3{6, 0, 8}));
    EXPECT_EQ(island.pieces[1].radius, 5);
    EXPECT_EQ(island.color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(island.shore, (Color{1, 1, 0, 1}));
    EXPECT_EQ(island.sea, (Color{0, 0, 1, 1}));
    ASSERT_EQ(level.layout.scenery.size(), 2u);
    const SceneryPlacement& pine = level.layout.scenery[0];
    EXPECT_EQ(pine.kind, SceneryKind::Pine);
    EXPECT_EQ(pine.position, (Vector3{0, 0, 7}));
    EXPECT_EQ(pine.size, 1.5f);
    EXPECT_EQ(pine.yaw, 30);
    EXPECT_EQ(pine.color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(level.layout.scenery[1].kind, SceneryKind::Hut);
    // The hut gives neither size, yaw nor colour, and still loads.
    EXPECT_EQ(level.layout.scenery[1].size, 1) << "the defaults";
}

TEST(LevelFile, ABadFileIsAnErrorNamingTheFileAndTheField) {
    // Valid pieces of JSON shared by the cases below, so that the text of a case shows little
    // besides what is wrong with it.
    const std::string sky = R"("sky": {"top": "#000000", "bottom": "#FFFFFF"})";
    const std::string one = R"("characters": [{"position": [0, 0]}])";
    struct Case {
        // `error` is a part of the expected message, not the whole of it, so most cases can leave
        // out the file's path.
        std::string text, error;
    };
    // Indices in a field's name count from 0: "nGonCorners[2]" is the third corner. The third case
    // lacks both shape and radius, and the shape is reported. A character at (4, 4) has both
    // coordinates under the radius of 5 but is about 5.66 m out, so the circle test must use
    // distance. In the triangle the edge at z 4 is at x 0.5, which puts (4, 4) outside. A float
    // ends near 3.4e38, so 1e39 is valid JSON that cannot be held.
    const Case cases[] = {
        {"{not json", "Levels/Level_Test.json: not JSON"},
        {"[1, 2]", "Levels/Level_Test.json: expected a JSON object"},
        {"{" + sky + ", " + one + "}", R"(Levels/Level_Test.json: field "fieldShape": is missing)"},
        {R"({"fieldShape": "Star", )" + sky + ", " + one + "}",
         R"(field "fieldShape": unknown shape "Star" (Circle, Square or NGon))"},
        {R"({"fieldShape": "Circle", )" + sky + ", " + one + "}", R"(field "fieldRadius": is missing)"},
        {R"({"fieldShape": "Square", "fieldRadius": "big", )" + sky + ", " + one + "}",
         R"(field "fieldRadius": expected a number)"},
        {R"({"fieldShape": "Circle", "fieldRadius": -2, )" + sky + ", " + one + "}",
         R"(level "Levels/Level_Test.json": field "fieldRadius": a Circle field needs a radius above 0)"},
        {R"({"fieldShape": "NGon", "nGonCorners": [[0, 5], [5, 0]], )" + sky + ", " + one + "}",
         R"(field "nGonCorners": an NGon field needs at least 3 corners, it has 2)"},
        {R"({"fieldShape": "NGon", "nGonCorners": [[0, 5], [5, 0], [0]], )" + sky + ", " + one + "}",
         R"(field "nGonCorners[2]": expected [x, z])"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + one + "}", R"(field "sky": is missing)"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, "sky": {"top": "red", "bottom": "#FFFFFF"}, )" + one +
             "}",
         R"(field "sky.top": expected a colour "#RRGGBB", got "red")"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + "}", R"(field "characters": is missing)"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + R"(, "characters": []})",
         R"(field "characters": a level needs at least one character)"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + R"(, "characters": [{"yaw": 3}]})",
         R"(field "characters[0].position": is missing)"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky +
             R"(, "characters": [{"position": [0, 0]}, {"position": [4, 4]}]})",
         R"(field "characters[1].position": the character stands outside its field)"},
        {R"({"fieldShape": "Square", "fieldRadius": 5, )" + sky +
             R"(, "characters": [{"position": [5.5, 0]}]})",
         R"(field "characters[0].position": the character stands outside its field)"},
        {R"({"fieldShape": "NGon", "nGonCorners": [[0, 5], [5, -5], [-5, -5]], )" + sky +
             R"(, "characters": [{"position": [4, 4]}]})",
         R"(field "characters[0].position": the character stands outside its field)"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + ", " + one +
             R"(, "props": [{"kind": "piano", "position": [0, 0]}]})",
         R"(field "props[0].kind": unknown prop "piano" (crate, barrel or ball))"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + ", " + one +
             R"(, "island": {"pieces": []}})",
         R"(field "island.pieces": an island needs at least one disc)"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + ", " + one +
             R"(, "island": {"pieces": [[0, 0]], "color": "#FFFFFF"}})",
         R"(field "island.pieces[0]": expected [x, z, radius])"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + ", " + one +
             R"(, "island": {"pieces": [[0, 0, 9]]}})",
         R"(field "island.color": is missing)"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + ", " + one +
             R"(, "scenery": [{"kind": "volcano", "position": [0, 9]}]})",
         R"(field "scenery[0].kind": unknown scenery "volcano" (tree, pine, palm, bush, rock, hut, crystal, cactus))"},
        // Only drawn: blasts would pass through it to the characters it hides.
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + ", " + one +
             R"(, "scenery": [{"kind": "tree", "position": [0, 4]}]})",
         R"(field "scenery[0].position": stands in the field; scenery stands outside it)"},
        // Numbers past a float's range would read as infinity.
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky +
             R"(, "characters": [{"position": [0, 0], "yaw": 1e39}]})",
         R"(field "characters[0].yaw": is out of range)"},
        {R"({"fieldShape": "Circle", "fieldRadius": 1e39, )" + sky + ", " + one + "}",
         R"(field "fieldRadius": is out of range)"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + ", " + one +
             R"(, "props": [{"position": [-1e39, 0]}]})",
         R"(field "props[0].position[0]": is out of range)"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + ", " + one +
             R"(, "props": [{"position": [0, 0], "size": [1, 1e39, 1]}]})",
         R"(field "props[0].size[1]": is out of range)"},
        {R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky + ", " + one +
             R"(, "props": [{"position": [0, 0], "mass": 1e39}]})",
         R"(field "props[0].mass": is out of range)"},
    };
    // A text that loads by mistake fails too: its error is "", in which neither part can be found.
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.text);
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error << "\nfor: " << c.text;
        // Checked apart from the case's own text, since few of the cases spell out the path.
        EXPECT_NE(error.find("Levels/Level_Test.json"), std::string::npos) << error;
    }
}

// A level past its limits would freeze the game building it (20,000 characters took a gigabyte)
// or could not be played (a field of 1e30 m): each limit is an error naming the field and the
// limit, and a level at the limits loads.
TEST(LevelFile, ALevelPastALimitIsAnErrorNamingTheFieldAndTheLimit) {
    const std::string sky = R"("sky": {"top": "#000000", "bottom": "#FFFFFF"})";
    // A JSON list of `n` copies of `entry`, with a comma before each copy but the first: 3 copies
    // of X give [X, X, X], and none gives [].
    const auto repeat = [](size_t n, const std::string& entry) {
        std::string list;
        for (size_t i = 0; i < n; ++i) list += (i ? ", " : "") + entry;
        return "[" + list + "]";
    };
    // The radius is passed as text, so that "1e30" reaches the parser as written. The characters
    // all stand on the centre, which is inside a circle of any radius above 0, so only the count
    // or the radius can be at fault.
    const auto circle = [&](const std::string& radius, size_t characters, const std::string& props = "[]") {
        return R"({"fieldShape": "Circle", "fieldRadius": )" + radius + ", " + sky + R"(, "characters": )" +
               repeat(characters, R"({"position": [0, 0]})") + R"(, "props": )" + props + "}";
    };
    // A regular polygon with its corners `reach` metres from the centre. Corner 0 lies at angle 0,
    // at (reach, 0), which is why the case with a reach of 60 expects corner 0 to be named.
    const auto polygon = [&](size_t corners, float reach) {
        std::string list;
        for (size_t i = 0; i < corners; ++i) {
            const float a = 2 * 3.14159265f * static_cast<float>(i) / static_cast<float>(corners);
            list += (i ? ", " : "") + fmt::format("[{}, {}]", reach * std::cos(a), reach * std::sin(a));
        }
        return R"({"fieldShape": "NGon", "nGonCorners": [)" + list + "], " + sky +
               R"(, "characters": [{"position": [0, 0]}]})";
    };
    // One prop with extra fields. They follow its position directly, so `fields` has to begin with
    // a comma.
    const auto prop = [](const std::string& fields) { return R"([{"position": [0, 0])" + fields + "}]"; };
    // A valid circle level with one more member. The comma is already here, so `fields` must not
    // begin with one.
    const auto around = [&](const std::string& fields) {
        return R"({"fieldShape": "Circle", "fieldRadius": 5, )" + sky +
               R"(, "characters": [{"position": [0, 0]}], )" + fields + "}";
    };
    // The colour is supplied because an island without one is an error of its own, which would
    // hide the limit under test.
    const auto island = [&](const std::string& pieces) {
        return around(R"("island": {"color": "#FFFFFF", "pieces": )" + pieces + "}");
    };
    // The cases put their scenery 9 m or more from the centre, clear of the field's radius of 5,
    // so that standing in the field is not what gets reported.
    const auto scenery = [&](const std::string& list) { return around(R"("scenery": )" + list); };
    struct Case {
        std::string text;
        std::string error;  // "" when it loads
    };
    // Limits are inclusive, and most counts are tried on both sides: 200 characters load and 201
    // do not, likewise 100 and 101 props, 64 and 65 corners, 32 and 33 discs. Sizes work the same
    // way: a radius of 50 loads and 50.5 does not. A disc has two separate limits: [90, 0, 10] has
    // an allowed radius but its centre is too far out. In "pieces[0][2]" the last index is the
    // radius, and in "size[1]" it is the height.
    const Case cases[] = {
        {circle("5", 20000), R"(field "characters": 20000 characters, at most 200 in a level)"},
        {circle("5", 201), R"(field "characters": 201 characters, at most 200 in a level)"},
        {circle("5", 200), ""},
        {circle("5", 1, repeat(10000, R"({"position": [0, 0]})")),
         R"(field "props": 10000 props, at most 100 in a level)"},
        {circle("5", 1, repeat(101, R"({"position": [0, 0]})")),
         R"(field "props": 101 props, at most 100 in a level)"},
        {circle("5", 1, repeat(100, R"({"position": [0, 0]})")), ""},
        {circle("1e30", 1), R"(field "fieldRadius": is 1e+30 m, at most 50 m)"},
        {circle("50.5", 1), R"(field "fieldRadius": is 50.5 m, at most 50 m)"},
        {circle("50", 1), ""},
        {R"({"fieldShape": "Square", "fieldRadius": 60, )" + sky +
             R"(, "characters": [{"position": [0, 0]}]})",
         R"(field "fieldRadius": is 60 m, at most 50 m)"},
        {polygon(65, 10), R"(field "nGonCorners": 65 corners, at most 64 in a field)"},
        {polygon(64, 10), ""},
        {polygon(5, 60), R"(field "nGonCorners": corner 0 is 60 m from the centre, at most 50 m)"},
        {circle("5", 1, prop(R"(, "size": [1, 1e4, 1])")),
         R"(field "props[0].size[1]": is 10000, expected 0.1 to 5)"},
        {circle("5", 1, prop(R"(, "size": [0.05, 1, 1])")),
         R"(field "props[0].size[0]": is 0.05, expected 0.1 to 5)"},
        {circle("5", 1, prop(R"(, "size": [5, 5, 5])")), ""},
        {circle("5", 1, prop(R"(, "mass": 2000)")),
         R"(field "props[0].mass": is 2000, expected 0.1 to 1000)"},
        {circle("5", 1, prop(R"(, "mass": 0)")), R"(field "props[0].mass": is 0, expected 0.1 to 1000)"},
        {circle("5", 1, R"([{"position": [150, 0]}])"),
         R"(field "props[0].position": is 150 m from the centre, at most 100 m)"},
        {island(repeat(33, "[0, 0, 20]")),
         R"(field "island.pieces": 33 island discs, at most 32 in a level)"},
        {island(repeat(32, "[0, 0, 20]")), ""},
        {island("[[0, 0, 0]]"), R"(field "island.pieces[0][2]": is 0, expected 0.1 to 80)"},
        {island("[[0, 0, 81]]"), R"(field "island.pieces[0][2]": is 81, expected 0.1 to 80)"},
        {island("[[90, 0, 10]]"), R"(field "island.pieces[0]": is 90 m from the centre, at most 80 m)"},
        {scenery(repeat(101, R"({"kind": "rock", "position": [9, 0]})")),
         R"(field "scenery": 101 pieces of scenery, at most 100 in a level)"},
        {scenery(repeat(100, R"({"kind": "rock", "position": [9, 0]})")), ""},
        {scenery(R"([{"kind": "rock", "position": [9, 0], "size": 9}])"),
         R"(field "scenery[0].size": is 9, expected 0.3 to 4)"},
        {scenery(R"([{"kind": "rock", "position": [0, 90]}])"),
         R"(field "scenery[0].position": is 90 m from the centre, at most 80 m)"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.text);
        // A level that should load needs its own branch: an empty string is found in any message,
        // so the search below would pass whatever the error was.
        if (c.error.empty()) {
            // Only the start of the text is printed. With 20,000 characters at 22 letters each it
            // runs to some 440,000 letters.
            EXPECT_EQ(error, "") << c.text.substr(0, 200);
            continue;
        }
        EXPECT_NE(error.find("Levels/Level_Test.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos)
            << "got: " << error << "\nfor: " << c.text.substr(0, 200);
    }
}

// Calls FieldContains on a layout built by hand, without the reader. Reversing the corners turns
// the side of each edge that counts as inside, so a test that assumed one direction would give the
// opposite answer for one of the two halves.
TEST(LevelFile, APolygonCharacterIsInsideWhicheverWayItsCornersWind) {
    LevelLayout layout;
    layout.shape = FieldShape::NGon;
    // A triangle with its tip at z 5 and its base along z -5.
    layout.corners = {{0, 0, 5}, {5, 0, -5}, {-5, 0, -5}};
    EXPECT_TRUE(FieldContains(layout, {0, 0, 0}));
    // At z 4 the triangle reaches only to x 0.5.
    EXPECT_FALSE(FieldContains(layout, {4, 0, 4}));
    std::reverse(layout.corners.begin(), layout.corners.end());
    EXPECT_TRUE(FieldContains(layout, {0, 0, 0}));
    // Half a metre below the base, so the reversed triangle must still have an outside.
    EXPECT_FALSE(FieldContains(layout, {0, 0, -5.5f}));
}

class LevelListTest : public EngineTest {
protected:
    // The counterpart of ErrorOf for the level list: the message of the LevelListError, or "" when
    // the whole list is valid.
    static std::string ValidationError(const std::vector<std::string>& levels) {
        try {
            InGameController::ValidateLevels(levels, "Levels/LevelList.json");
        } catch (const LevelListError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(LevelListTest, AnEmptyListOrAnEntryWithoutATemplateIsAnErrorNamingTheListAndTheEntry) {
    EXPECT_EQ(ValidationError({}), "Levels/LevelList.json: the level list has no entries");
    // Entries of the list count from 1 in messages, unlike the indices in a level file's errors:
    // "Atlantis" is second and is called entry 2. "Meadow" has to be a shipped level, or entry 1
    // would be reported instead.
    const std::string missing = ValidationError({"Meadow", "Atlantis"});
    EXPECT_NE(missing.find("Levels/LevelList.json: entry 2 \"Atlantis\" has no usable level template"),
              std::string::npos)
        << missing;
    // The path that was tried is part of the message, so that a reader knows which template to
    // add.
    EXPECT_NE(missing.find("Levels/Level_Atlantis"), std::string::npos) << missing;
}

// Walks the list in order, gathering each trait into a set. A set keeps one of each value, so its
// size afterwards tells how many different ones the levels use, and a size equal to the number of
// levels means that no two share a value.
TEST_F(LevelListTest, TwentyShippedLevelsEachWithASkyAnIslandAndSceneryOfItsOwnOnEveryShape) {
    const std::vector<std::string> levels = LevelAssets::LoadList("Levels/LevelList");
    ASSERT_EQ(levels.size(), 20u);
    EXPECT_EQ(ValidationError(levels), "");
    std::set<FieldShape> shapes;
    std::set<size_t> polygonCorners;
    // A sky is told apart by its top colour alone: two levels that differ only in the bottom
    // colour count as the same sky and fail the test.
    std::set<std::tuple<float, float, float>> skies, islands;
    std::set<PropKind> propKinds;
    std::set<float> propMasses;
    std::set<SceneryKind> sceneryKinds;
    // Crowd of the level before. Starting at 0 lets the first level pass.
    size_t previous = 0;
    for (const std::string& name : levels) {
        const auto level = LevelAssets::Load(InGameController::LevelPathPrefix + name);
        const LevelLayout& layout = level->definition.layout;
        shapes.insert(layout.shape);
        // Only polygons have a corner count worth comparing; circles and squares are left out.
        if (layout.shape == FieldShape::NGon) polygonCorners.insert(layout.corners.size());
        skies.insert({level->definition.skyTop.r, level->definition.skyTop.g, level->definition.skyTop.b});
        // Must stop the test here, because back() on an empty list is undefined.
        ASSERT_FALSE(layout.island.pieces.empty()) << name;
        // The last disc stands for the whole island, so a new level needs a last disc that differs
        // from every other level's in place or radius.
        const IslandPiece& lobe = layout.island.pieces.back();
        islands.insert({lobe.centre.x, lobe.centre.z, lobe.radius});
        EXPECT_GE(layout.scenery.size(), 8u) << name << ": scenery round the field";
        for (const SceneryPlacement& s : layout.scenery) sceneryKinds.insert(s.kind);
        // Equal crowds are allowed; only a smaller one than the level before fails. Reordering the
        // list can therefore break this.
        EXPECT_GE(layout.characters.size(), previous) << name << ": crowds never shrink";
        previous = layout.characters.size();
        EXPECT_GE(layout.props.size(), 2u) << name;
        for (const PropPlacement& p : layout.props) {
            propKinds.insert(p.kind);
            propMasses.insert(p.mass);
        }
    }
    // Circle, Square and NGon: a list without one of them fails.
    EXPECT_EQ(shapes.size(), 3u);
    EXPECT_GE(polygonCorners.size(), 5u) << "polygons of many corner counts";
    EXPECT_EQ(skies.size(), levels.size()) << "every level has its own sky";
    EXPECT_EQ(islands.size(), levels.size()) << "and an island of its own shape";
    EXPECT_EQ(propKinds.size(), 3u);
    EXPECT_GE(propMasses.size(), 5u) << "props of several weights";
    // The same eight kinds that the error for unknown scenery lists, so each has to appear in some
    // shipped level.
    EXPECT_EQ(sceneryKinds.size(), 8u);
    EXPECT_EQ(LevelAssets::Load(InGameController::LevelPathPrefix + levels.front())
                  ->definition.layout.characters.size(),
              8u);
    // After the loop this is the crowd of the last level, and as crowds never shrink it is also
    // the largest.
    EXPECT_EQ(previous, 34u);
}

// Compares the built objects with the definition they came from, not with fixed numbers, so the
// level can be edited freely as long as it stays a polygon.
TEST_F(LevelListTest, ALevelTemplateBuildsItsBehaviourFieldCrowdAndProps) {
    const auto level = LevelAssets::Load("Levels/Level_Harbor");
    GameObject& root = Instantiate(level->levelTemplate);
    // One frame runs before anything is looked up on the new level.
    engine.Step(kFrame);
    EXPECT_EQ(root.Name(), "Level_Harbor");
    ASSERT_NE(root.GetComponent<LevelBehaviour>(), nullptr);
    FieldController* field = root.GetComponent<FieldController>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Shape(), FieldShape::NGon);
    EXPECT_EQ(field->NGonCorners().size(), level->definition.layout.corners.size());
    EXPECT_EQ(field->Chars().size(), level->definition.layout.characters.size());
    // The sky's top colour has to reach the skybox material, not just the definition.
    EXPECT_EQ(root.GetComponent<LevelBehaviour>()->Skybox()->GetColor("_TopColor"), level->definition.skyTop);
    // The island and the scenery are only drawn: nothing in them collides.
    Transform* island = root.transform().Find("Island");
    Transform* scenery = root.transform().Find("Scenery");
    // Both are dereferenced below, so the test stops if either child is missing.
    ASSERT_TRUE(island && scenery);
    // One direct child for each piece of scenery in the file.
    EXPECT_EQ(scenery->ChildCount(), level->definition.layout.scenery.size());
    // Strictly more renderers than discs: one for each disc alone would not be enough.
    EXPECT_GT(island->gameObject().GetComponentsInChildren<Renderer>().size(),
              level->definition.layout.island.pieces.size());
    EXPECT_TRUE(island->gameObject().GetComponentsInChildren<Collider>().empty());
    EXPECT_TRUE(scenery->gameObject().GetComponentsInChildren<Collider>().empty());
}
