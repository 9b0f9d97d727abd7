// The project's sprites by name, borders that do not fit their picture refused by name, and the
// 9-slice fractions an image takes from their borders.
#include "platform/ui/sprites.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/resources.h"
#include "platform/render/png.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

TEST_F(EngineTest, TheProjectsSpritesLoadByNameWithTheirBorders) {
    for (const char* name :
         {"panel", "button", "pill", "coin", "badge", "lock", "infinity", "glow", "particle_soft",
          "confetti_square", "confetti_strip", "confetti_circle", "confetti_triangle"}) {
        const auto sprite = Sprites::Get(name);
        // Stops at the first name that does not load, before the null result would be dereferenced
        // below.
        ASSERT_TRUE(sprite) << name;
        EXPECT_GT(sprite->size.x, 0) << name;
    }
    EXPECT_TRUE(Sprites::Get("panel")->HasBorder());
    EXPECT_TRUE(Sprites::Get("button")->HasBorder());
    EXPECT_FALSE(Sprites::Get("coin")->HasBorder());
    // Asking twice must give the same object, not two equal copies.
    EXPECT_EQ(Sprites::Get("panel"), Sprites::Get("panel"));
    // An unknown name gives a null result and an error line naming it, with no exception.
    EXPECT_FALSE(Sprites::Get("no_such_sprite"));
    EXPECT_TRUE(log.Contains(LogType::Error, "no_such_sprite"));
}

// A border of -50 or 1e9 pixels used to be taken as it stood and drawn as a frame outside the
// picture or one covering the screen.
TEST_F(EngineTest, ABorderThatDoesNotFitItsPictureIsAnErrorNamingTheSpriteAndTheField) {
    TempFolder assets;
    std::filesystem::create_directories(assets / "sprites");
    // The border is pasted into the JSON as written, in the order left, bottom, right, top.
    struct Case {
        const char* name;
        const char* border;
        const char* error;  // "" when the border is kept
    };
    // "edge" uses up the whole picture, 32 + 32 = 64 and 16 + 16 = 32, and is still allowed. In
    // "wide" each 40 fits within 64 but the sum of 80 does not, and in "tall" 20 + 20 = 40 exceeds
    // 32, so sides are checked alone and in pairs.
    const Case cases[] = {
        {"fits", "[8, 8, 8, 8]", ""},
        {"edge", "[32, 16, 32, 16]", ""},
        {"negative", "[-50, 0, 0, 0]",
         R"("negative": "border[0]" is -50: expected 0 to 64 (the picture's width))"},
        {"huge", "[0, 1e9, 0, 0]",
         R"("huge": "border[1]" is 1000000000: expected 0 to 32 (the picture's height))"},
        {"wide", "[40, 0, 40, 0]",
         R"("wide": "border": left and right (40 + 40) are wider than the picture (64))"},
        {"tall", "[0, 20, 0, 20]",
         R"("tall": "border": bottom and top (20 + 20) are taller than the picture (32))"},
    };
    std::string list;
    for (const Case& c : cases) {
        // Width and height differ, so a check that mixed them up would report the wrong limit.
        WritePng(assets / (std::string("sprites/") + c.name + ".png"),
                 PixelImage{64, 32, std::vector<uint8_t>(64 * 32 * 4, 255)});
        list += std::string(list.empty() ? "" : ", ") + "\"" + c.name + "\": {\"border\": " + c.border + "}";
    }
    std::ofstream(assets / "sprites/sprites.json") << "{" << list << "}";
    Resources::SetAssetsRoot(assets.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each message must come from this case's own load, not from an earlier one.
        log.Clear();
        const auto sprite = Sprites::Get(c.name);
        ASSERT_TRUE(sprite) << "the picture is kept either way";
        EXPECT_EQ(sprite->HasBorder(), *c.error == '\0');
        if (*c.error != '\0') {
            EXPECT_TRUE(log.Contains(LogType::Error, c.error)) << c.error;
            EXPECT_TRUE(log.Contains(LogType::Error, assets / "sprites/sprites.json"));
        }
    }
    // Takes the temporary folder out of use before `assets` is destroyed, so later tests do not
    // look for sprites there.
    Resources::SetAssetsRoot({});
}

TEST_F(EngineTest, ASlicedImageKeepsItsBorderAndShrinksItEvenlyWhenTooSmall) {
    // A 48 x 48 picture with borders of 16 left, 8 bottom, 16 right and 24 top. Bottom and top
    // differ so that swapping them would show.
    const auto sprite =
        std::make_shared<const Sprite>(Sprite{"framed", "framed.png", {48, 48}, {16, 8, 16, 24}});
    GameObject& canvas = GameObject::CreateWith<RectTransform>("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& go = GameObject::CreateWith<RectTransform>("Panel", &canvas.transform());
    auto& rect = static_cast<RectTransform&>(go.transform());
    Image& image = go.AddComponent<Image>();
    image.SetSprite(sprite);
    struct Case {
        ImageType type;
        Vector2 size;
        Vector4 fractions;
    };
    // Each fraction is the border divided by the image's size on that axis: at 160 x 64, 16 / 160
    // = 0.1, 8 / 64 = 0.125 and 24 / 64 = 0.375. At 16 wide the sides would need 32, so each
    // shrinks to 8, half the width, while bottom and top keep their full size. A simple image
    // gives zeros although its sprite has a border.
    for (const Case& c : {Case{ImageType::Sliced, {160, 64}, {0.1f, 0.125f, 0.1f, 0.375f}},
                          Case{ImageType::Sliced, {320, 320}, {0.05f, 0.025f, 0.05f, 0.075f}},
                          // Narrower than both side borders: they share the width half and half.
                          Case{ImageType::Sliced, {16, 64}, {0.5f, 0.125f, 0.5f, 0.375f}},
                          Case{ImageType::Simple, {160, 64}, {0, 0, 0, 0}}}) {
        image.SetType(c.type);
        rect.SetSizeDelta(c.size);
        const Vector4 f = image.SliceFractions();
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(f[i], c.fractions[i]) << c.size.x << "x" << c.size.y << " [" << i << "]";
    }
}

}  // namespace
