// Text layout with the DejaVu font: alignment, wrapping, runs keep their styles, measurement
// agrees with placement, and a scaled layout breaks into the same lines.
#include "platform/render/text_layout.h"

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

// Distinct baselines, read off the glyphs' bottoms rounded to whole pixels.
size_t LineCount(const std::vector<PlacedGlyph>& glyphs, float lineHeight) {
    std::vector<float> tops;
    for (const PlacedGlyph& g : glyphs) {
        bool known = false;
        for (float t : tops) known |= std::abs(t - g.max.y) < lineHeight * 0.5f;
        if (!known) tops.push_back(g.max.y);
    }
    return tops.size();
}

class LayoutTextTest : public ::testing::Test {
protected:
    std::unique_ptr<FontAtlas> font = FontAtlas::Load(kFont);
    TextFonts fonts{font.get()};
    TextStyle style{.size = 20};

    void SetUp() override { ASSERT_TRUE(font); }
};

TEST_F(LayoutTextTest, CentredTextSitsInTheMiddleOfItsRect) {
    const auto glyphs = LayoutText({{"Hello", style}}, {300, 100}, TextAnchor::MiddleCenter, fonts);
    ASSERT_EQ(glyphs.size(), 5u);
    const auto [lo, hi] = Extent(glyphs);
    EXPECT_NEAR((lo.x + hi.x) * 0.5f, 150.0f, 3.0f);
    EXPECT_NEAR((lo.y + hi.y) * 0.5f, 50.0f, 6.0f);
}

TEST_F(LayoutTextTest, WordsWrapAtTheRectWidthAndRunsKeepTheirColours) {
    TextStyle gold = style;
    gold.color = {1, 0.84f, 0, 1};
    const std::vector<TextRun> runs{{"one two ", style}, {"three", gold}};
    const auto wide = LayoutText(runs, {400, 200}, TextAnchor::UpperLeft, fonts);
    const auto narrow = LayoutText(runs, {70, 200}, TextAnchor::UpperLeft, fonts);
    EXPECT_EQ(wide.front().min, narrow.front().min);               // the first word stays put
    EXPECT_LT(Extent(narrow).first.y, Extent(wide).first.y - 15);  // more lines below
    for (const auto& g : narrow) EXPECT_LE(g.max.x, 70.0f + 1.0f);
    EXPECT_EQ(narrow.back().color, gold.color);
    EXPECT_EQ(narrow.front().color, style.color);
}

TEST_F(LayoutTextTest, TheMeasuredWidthIsWhereThePenEndsAndWhereTheLineBreaks) {
    const std::string text = "Wave \xCE\xA9 \xE2\x82\xAC 42";  // Wave Ω € 42
    const float width = MeasureText(text, 30, *font);
    EXPECT_GT(width, 100);
    // Right-aligned in a rect of the measured width, the line starts at the left edge.
    const auto right = LayoutText({{text, {.size = 30}}}, {width, 60}, TextAnchor::UpperRight, fonts);
    const auto left = LayoutText({{text, {.size = 30}}}, {width, 60}, TextAnchor::UpperLeft, fonts);
    ASSERT_EQ(right.size(), left.size());
    for (size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(right[i].min.x, left[i].min.x, 1e-3f);
    // The ink stays within the measured width, give or take the side bearings.
    const auto [lo, hi] = Extent(left);
    EXPECT_NEAR(lo.x, 0, 3);
    EXPECT_NEAR(hi.x, width, 3);
    // One line at the measured width, two a pixel narrower.
    EXPECT_EQ(LineCount(left, 30), 1u);
    EXPECT_EQ(
        LineCount(LayoutText({{text, {.size = 30}}}, {width - 1, 200}, TextAnchor::UpperLeft, fonts), 30),
        2u);
}

TEST_F(LayoutTextTest, AScaledLayoutBreaksIntoTheSameLinesAtEveryScale) {
    const std::vector<TextRun> runs{{"Knock them all off the field before the timer runs out", {.size = 40}}};
    const Vector2 rect{500, 400};
    const auto reference = LayoutText(runs, rect, TextAnchor::MiddleCenter, fonts);
    for (float scale : {0.17f, 0.5f, 1.6f}) {
        const auto scaled = LayoutText(runs, rect * scale, TextAnchor::MiddleCenter, fonts, scale);
        ASSERT_EQ(scaled.size(), reference.size()) << scale;
        EXPECT_EQ(LineCount(scaled, 40 * scale), LineCount(reference, 40)) << scale;
        EXPECT_GT(LineCount(scaled, 40 * scale), 1u);
        // Every glyph where the reference has it, in proportion, to within the whole pixels that
        // images are rasterised in at either size.
        const float tolerance = 1.0f + scale;
        for (size_t i = 0; i < scaled.size(); ++i) {
            EXPECT_NEAR(scaled[i].min.x, reference[i].min.x * scale, tolerance) << scale << " glyph " << i;
            EXPECT_NEAR(scaled[i].max.y, reference[i].max.y * scale, tolerance) << scale << " glyph " << i;
        }
    }
}

TEST_F(LayoutTextTest, WithoutARegularFontNothingIsPlaced) {
    EXPECT_TRUE(LayoutText({{"text", style}}, {100, 100}, TextAnchor::UpperLeft, {}).empty());
}

TEST(NextCodepoint, DecodesUtf8AndReadsBrokenBytesAsQuestionMarks) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xFF\xE2\x82";  // A, é, €, a stray byte, a cut sequence
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) out.push_back(NextCodepoint(text, i));
    EXPECT_EQ(out, (std::vector<uint32_t>{'A', 0xE9, 0x20AC, '?', '?', '?'}));
}

}  // namespace

TEST_F(LayoutTextTest, ShrinkToFitDrawsLongTextSmallerWithinItsRectAndLeavesShortTextAlone) {
    const TextStyle big{.size = 70};
    const Vector2 rect{280, 112};
    const auto width = [](const std::vector<PlacedGlyph>& glyphs) {
        const auto [lo, hi] = Extent(glyphs);
        return hi.x - lo.x;
    };
    const auto shortText = LayoutText({{"LEVEL", big}}, rect, TextAnchor::MiddleCenter, fonts, 1, true);
    EXPECT_FLOAT_EQ(width(shortText),
                    width(LayoutText({{"LEVEL", big}}, rect, TextAnchor::MiddleCenter, fonts)));
    for (const char* text : {"LEVEL 10", "LEVEL 100", "LEVEL 1000", "LEVEL 123456789"}) {
        SCOPED_TRACE(text);
        const auto glyphs = LayoutText({{text, big}}, rect, TextAnchor::MiddleCenter, fonts, 1, true);
        const auto [lo, hi] = Extent(glyphs);
        EXPECT_EQ(LineCount(glyphs, 40), 1u) << "one line, not broken";
        EXPECT_GE(lo.x, -1.0f);
        EXPECT_LE(hi.x, rect.x + 1.0f);
        EXPECT_GE(lo.y, -1.0f);
        EXPECT_LE(hi.y, rect.y + 1.0f);
    }
    // Too tall as well as too wide: the lines shrink until the block fits.
    const auto lines =
        LayoutText({{"x12\nCOMBO!", big}}, {400, 90}, TextAnchor::MiddleCenter, fonts, 1, true);
    EXPECT_EQ(LineCount(lines, 40), 2u);
    EXPECT_GE(Extent(lines).first.y, -2.0f);
    EXPECT_LE(Extent(lines).second.y, 92.0f);
}
