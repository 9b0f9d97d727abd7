// The project's sprites by name, and the 9-slice fractions an image takes from their borders.
#include "platform/ui/sprites.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

// Checks sprite lookup by name and the slicing fractions of an image. The first test goes through
// the names and then sees that a second lookup gives an equal result and an unknown name gives a
// false one plus an error in the fixture's captured log. The second builds its own sprite in
// memory, so its numbers don't depend on the project's art.
TEST_F(EngineTest, TheProjectsSpritesLoadByNameWithTheirBorders) {
    for (const char* name :
         {"panel", "button", "pill", "coin", "badge", "lock", "infinity", "glow", "particle_soft",
          "confetti_square", "confetti_strip", "confetti_circle", "confetti_triangle"}) {
        const auto sprite = Sprites::Get(name);
        // Stops the test at a missing sprite, since the next line reads through the result.
        ASSERT_TRUE(sprite) << name;
        EXPECT_GT(sprite->size.x, 0) << name;
    }
    EXPECT_TRUE(Sprites::Get("panel")->HasBorder());
    EXPECT_TRUE(Sprites::Get("button")->HasBorder());
    EXPECT_FALSE(Sprites::Get("coin")->HasBorder());
    EXPECT_EQ(Sprites::Get("panel"), Sprites::Get("panel"));
    EXPECT_FALSE(Sprites::Get("no_such_sprite"));
    EXPECT_TRUE(log.Contains(LogType::Error, "no_such_sprite"));
}

TEST_F(EngineTest, ASlicedImageKeepsItsBorderAndShrinksItEvenlyWhenTooSmall) {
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
    // Fractions are border over size, with x and z taken from the width, y and w from the height.
    // At 160 x 64 that is 16/160, 8/64, 16/160 and 24/64. At width 16 the sides need 32, so both
    // halve to 8/16, while the height still fits 8 + 24 and keeps its fractions.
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
