// Fonts for UI text: a glyph atlas baked from a TrueType file with stb_truetype (printable
// ASCII and Latin-1), and the layout of styled runs inside a rect (word wrap, alignment).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui.h"

class FontAtlas {
public:
    // Nothing (with an error logged naming the file) when the file is missing or not a font.
    static std::unique_ptr<FontAtlas> Load(const std::string& path, float bakePixels = 48.0f);

    int Width() const { return _width; }
    int Height() const { return _height; }
    // One coverage byte a texel, rows from the top.
    const std::vector<uint8_t>& Coverage() const { return _coverage; }

    // Per pixel of font size.
    float Ascent() const { return _ascent; }
    float Descent() const { return _descent; }  // negative
    float LineGap() const { return _lineGap; }

    struct Glyph {
        Vector2 min, max;      // at size 1, from the pen on the baseline, y up
        Vector2 uvMin, uvMax;  // uv y grows downwards in the atlas
        float advance = 0;     // at size 1
        bool visible = false;
    };
    // A code point outside the baked ranges reads as '?'.
    const Glyph& GlyphOf(uint32_t codepoint) const;

private:
    int _width = 1024, _height = 1024;
    std::vector<uint8_t> _coverage;
    float _ascent = 0.8f, _descent = -0.2f, _lineGap = 0;
    std::vector<Glyph> _ascii, _latin1;  // 32..126, 160..255
};

// A glyph placed in a rect's own pixels: x from the left edge, y up from the bottom edge.
struct PlacedGlyph {
    Vector2 min, max;
    Vector2 uvMin, uvMax;
    Color color;
    bool bold = false;
    float slant = 0;  // x shift per pixel above the glyph's bottom (italic)
};

// Runs laid out in a `size` rect: words wrap at the rect's width, newlines break lines, and
// the block sits where the anchor says. Bold runs take `bold` (the regular font when null).
std::vector<PlacedGlyph> LayoutText(const std::vector<TextRun>& runs, Vector2 size, TextAnchor anchor,
                                    const FontAtlas& regular, const FontAtlas* bold = nullptr);

// The next code point of UTF-8 text; a broken sequence reads as '?' and moves one byte on.
uint32_t NextCodepoint(const std::string& text, size_t& i);
