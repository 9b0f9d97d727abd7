// The layout of styled text runs inside a rect: word wrap at the rect's width, newlines, the
// anchor's alignment; glyphs come from font atlases at the scaled pixel size.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/font_atlas.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui.h"

// A glyph placed in a rect's own pixels: x from the left edge, y up from the bottom edge.
struct PlacedGlyph {
    Vector2 min, max;
    Vector2 uvMin, uvMax;
    Color color;
    const FontAtlas* font = nullptr;  // whose page holds the image
    int page = 0;
    float slant = 0;  // x shift per pixel above the glyph's bottom (italic)
};

struct TextFonts {
    FontAtlas* regular = nullptr;
    FontAtlas* bold = nullptr;  // bold runs take the regular font when null
};

// Keeps its buffers between calls, so laying out the same texts each frame allocates nothing.
class TextLayout {
public:
    // `size` is the rect in pixels; `scale` turns the runs' font sizes into pixels (a scaled
    // canvas's pixels per unit). With `shrinkToFit`, text that would not fit the rect with each
    // of its lines unbroken is laid out smaller until it does. Nothing is placed without a
    // regular font.
    const std::vector<PlacedGlyph>& Layout(const std::vector<TextRun>& runs, Vector2 size, TextAnchor anchor,
                                           const TextFonts& fonts, float scale = 1, bool shrinkToFit = false);

private:
    struct Letter {
        uint32_t codepoint;
        const TextStyle* style;
        float advance;  // pixels
    };
    struct Line {
        size_t first = 0, end = 0;  // letters, newlines and trailing spaces left out
        float width = 0;
        float size = 0;  // the largest font size on the line, in pixels
    };
    std::vector<Letter> _letters;
    std::vector<Line> _lines;
    std::vector<PlacedGlyph> _glyphs;

    void BreakLines(float maxWidth, float scale);
    void Measure(const std::vector<TextRun>& runs, const TextFonts& fonts, float scale);
};

// The same, into a fresh list.
std::vector<PlacedGlyph> LayoutText(const std::vector<TextRun>& runs, Vector2 size, TextAnchor anchor,
                                    const TextFonts& fonts, float scale = 1, bool shrinkToFit = false);

// Pixels the pen moves over one line of plain text at `fontPixels`, as the layout places it.
float MeasureText(std::string_view text, float fontPixels, FontAtlas& font);

// The next code point of UTF-8 text; a broken sequence reads as '?' and moves one byte on.
uint32_t NextCodepoint(std::string_view text, size_t& i);
