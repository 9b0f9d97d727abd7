// A text run through a gradient: a first key at time 0 is set at once, each later key is reached
// after its share of the time, the last exactly at the end.
#include "game/screens/color_extensions.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

TEST(ColorExtensions, AlphaReplacesOnlyTheAlpha) {
    EXPECT_EQ(ColorExtensions::Alpha({0.1f, 0.2f, 0.3f, 1}, 0.25f), (Color{0.1f, 0.2f, 0.3f, 0.25f}));
}

class GradientTest : public EngineTest {
protected:
    Text& text = GameObject::CreateWith<RectTransform>("Label").AddComponent<Text>();
    static bool Near(Color a, Color b) {
        return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f;
    }
};

TEST_F(GradientTest, TheTextPassesThroughEveryKeyOnTime) {
    const Color red = Color::Red(), green = Color::Green(), blue = Color::Blue();
    ColorExtensions::DOGradientColor(text, {{{red, 0}, {green, 0.25f}, {blue, 1}}}, 2.0f);
    EXPECT_EQ(text.GetColor(), red) << "the first key at once";
    engine.RunFor(0.5, kFrame);
    EXPECT_TRUE(Near(text.GetColor(), green));
    engine.RunFor(0.75, kFrame);
    EXPECT_TRUE(Near(text.GetColor(), {0, 0.5f, 0.5f, 1})) << "halfway from green to blue";
    engine.RunFor(0.75, kFrame);
    EXPECT_TRUE(Near(text.GetColor(), blue));
}

TEST_F(GradientTest, AFirstKeyAfterTheStartIsTweenedToFromTheTextsColour) {
    text.SetColor(Color::White());
    Sequence s = ColorExtensions::DOGradientColor(text, {{{Color::Black(), 0.5f}, {Color::Red(), 1}}}, 1.0f);
    EXPECT_EQ(text.GetColor(), Color::White());
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    engine.RunFor(0.5, kFrame);
    EXPECT_TRUE(Near(text.GetColor(), Color::Black()));
    engine.RunFor(0.5, kFrame);
    EXPECT_TRUE(Near(text.GetColor(), Color::Red()));
}
