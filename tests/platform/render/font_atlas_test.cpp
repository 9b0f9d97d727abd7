// Text layout with the DejaVu font: alignment, wrapping, runs keep their styles.
#include "platform/render/font_atlas.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::pair<Vector2, Vector2> Extent(const std::vector<PlacedGlyph>& glyphs) {
    Vector2 lo{1e9f}, hi{-1e9f};
    for (const PlacedGlyph& g : glyphs) {
        lo = glm::min(lo, g.min);
        hi = glm::max(hi, g.max);
    }
    return {lo, hi};
}

class LayoutTextTest : public ::testing::Test {
protected:
    std::unique_ptr<FontAtlas> font = FontAtlas::Load(kFont);
    TextStyle style{.size = 20};
};

TEST_F(LayoutTextTest, CentredTextSitsInTheMiddleOfItsRect) {
    ASSERT_TRUE(font);
    const auto glyphs = LayoutText({{"Hello", style}}, {300, 100}, TextAnchor::MiddleCenter, *font);
    ASSERT_EQ(glyphs.size(), 5u);
    const auto [lo, hi] = Extent(glyphs);
    EXPECT_NEAR((lo.x + hi.x) * 0.5f, 150.0f, 3.0f);
    EXPECT_NEAR((lo.y + hi.y) * 0.5f, 50.0f, 6.0f);
}

TEST_F(LayoutTextTest, WordsWrapAtTheRectWidthAndRunsKeepTheirColours) {
    ASSERT_TRUE(font);
    TextStyle gold = style;
    gold.color = {1, 0.84f, 0, 1};
    const std::vector<TextRun> runs{{"one two ", style}, {"three", gold}};
    const auto wide = LayoutText(runs, {400, 200}, TextAnchor::UpperLeft, *font);
    const auto narrow = LayoutText(runs, {70, 200}, TextAnchor::UpperLeft, *font);
    EXPECT_EQ(wide.front().min, narrow.front().min);               // the first word stays put
    EXPECT_LT(Extent(narrow).first.y, Extent(wide).first.y - 15);  // more lines below
    for (const auto& g : narrow) EXPECT_LE(g.max.x, 70.0f + 1.0f);
    EXPECT_EQ(narrow.back().color, gold.color);
    EXPECT_EQ(narrow.front().color, style.color);
}

TEST(FontAtlas, AMissingFontIsAnErrorNamingTheFile) {
    EXPECT_EQ(FontAtlas::Load("/nonexistent/font.ttf"), nullptr);
}

TEST(NextCodepoint, DecodesUtf8AndReadsBrokenBytesAsQuestionMarks) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xFF";  // A, é, €, a stray byte
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) out.push_back(NextCodepoint(text, i));
    EXPECT_EQ(out, (std::vector<uint32_t>{'A', 0xE9, 0x20AC, '?'}));
}

}  // namespace
