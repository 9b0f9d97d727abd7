/*
 * Turns styled text runs into glyph quads placed in a box whose origin is the lower left corner, y
 * upward. Layout drives the steps: Measure decodes the runs into letters with scaled advances,
 * BreakLines groups those into lines, and each line is then aligned and its letters looked up in
 * their font. The steps share the object's letter and line lists, so BreakLines must get the scale
 * the letters were measured at. Letters point at the caller's run styles, which must stay in place
 * throughout.
 */
#include "platform/render/text_layout.h"

#include <algorithm>
#include <limits>

namespace {
// Passed along with each italic glyph; the quad corners and advances computed here take no account
// of it.
constexpr float kItalicSlant = 0.2f;

// Bold text falls back to the regular face when there is no bold one, so `fonts.regular` must be
// set; Layout checks that first.
FontAtlas& FontFor(const TextStyle& style, const TextFonts& fonts) {
    return style.bold && fonts.bold ? *fonts.bold : *fonts.regular;
}
}  // namespace

// Decodes one UTF-8 sequence at `i`, which must be inside the text. A bad lead byte, a cut-off
// sequence or a wrong continuation byte gives '?' and moves on one byte, so callers' loops always
// end.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b = byte(i);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
        ++i;
        return '?';
    }
    // The mask keeps the lead byte's payload: for C3 A9, C3 & 1F is 3, and (3 << 6) | 29 gives E9.
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + static_cast<size_t>(k)) & 0xC0) != 0x80) {
            ++i;
            return '?';
        }
        cp = (cp << 6) | (byte(i + static_cast<size_t>(k)) & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

float MeasureText(std::string_view text, float fontPixels, FontAtlas& font) {
    float width = 0;
    for (size_t i = 0; i < text.size();) width += font.Advance(NextCodepoint(text, i)) * fontPixels;
    return width;
}

// Breaks at newlines, and before a word whose letters would cross the right edge (the spaces
// after a word may hang over it).
void TextLayout::BreakLines(float maxWidth, float scale) {
    const size_t n = _letters.size();
    const auto isSpace = [&](size_t k) { return _letters[k].codepoint == ' '; };
    const auto isBreak = [&](size_t k) { return _letters[k].codepoint == '\n'; };
    _lines.push_back({});
    size_t i = 0;
    while (i < n) {
        if (isBreak(i)) {
            ++i;
            // The newline belongs to neither line, and one at the end of the text leaves an empty
            // last line that still takes height.
            _lines.push_back({i, i, 0, 0});
            continue;
        }
        size_t end = i;
        float word = 0, spaces = 0;
        while (end < n && !isSpace(end) && !isBreak(end)) word += _letters[end++].advance;
        while (end < n && isSpace(end)) spaces += _letters[end++].advance;
        Line* line = &_lines.back();
        // The width includes the spaces after earlier words, but not those after this one. At 70
        // of 100, a word of 28 stays and one of 35 wraps. A word too wide for any line goes on an
        // empty one and overhangs.
        if (line->end > line->first && line->width + word > maxWidth) {
            _lines.push_back({i, i, 0, 0});
            line = &_lines.back();
        }
        for (size_t k = i; k < end; ++k) line->size = std::max(line->size, _letters[k].style->size * scale);
        line->end = end;
        line->width += word + spaces;
        i = end;
    }
    for (Line& line : _lines) {
        // An empty line borrows the first letter's size, so the letter list must not be empty.
        if (line.size == 0) line.size = _letters.front().style->size * scale;
        // Trailing spaces take no room when aligning.
        while (line.end > line.first && isSpace(line.end - 1)) line.width -= _letters[--line.end].advance;
    }
}

void TextLayout::Measure(const std::vector<TextRun>& runs, const TextFonts& fonts, float scale) {
    _letters.clear();
    _lines.clear();
    for (const TextRun& run : runs) {
        FontAtlas& font = FontFor(run.style, fonts);
        const float pixels = run.style.size * scale;
        for (size_t i = 0; i < run.text.size();) {
            const uint32_t cp = NextCodepoint(run.text, i);
            _letters.push_back({cp, &run.style, cp == '\n' ? 0.0f : font.Advance(cp) * pixels});
        }
    }
}

const std::vector<PlacedGlyph>& TextLayout::Layout(const std::vector<TextRun>& runs, Vector2 size,
                                                   TextAnchor anchor, const TextFonts& fonts, float scale,
                                                   bool shrinkToFit) {
    _glyphs.clear();
    if (!fonts.regular) return _glyphs;
    Measure(runs, fonts, scale);
    if (_letters.empty()) return _glyphs;
    if (shrinkToFit) {
        // Widths and heights grow exactly with the font size (unhinted advances), so one
        // factor from the unbroken lines fits them all.
        BreakLines(std::numeric_limits<float>::infinity(), scale);
        float widest = 0, high = 0;
        for (const Line& line : _lines) {
            widest = std::max(widest, line.width);
            high += line.size * fonts.regular->LineHeight();
        }
        // Only ever shrinks: a 250 by 40 block in a 200 by 50 box gives 0.8. The extra 0.999 below
        // makes it 199.8 wide, so rounding does not wrap it again.
        const float fit =
            std::min({1.0f, widest > 0 ? size.x / widest : 1.0f, high > 0 ? size.y / high : 1.0f});
        if (fit < 1) {
            scale *= fit * 0.999f;
            Measure(runs, fonts, scale);
        }
        // BreakLines appends, so the trial lines must go even when nothing was measured again.
        _lines.clear();
    }
    BreakLines(size.x, scale);

    const FontAtlas& regular = *fonts.regular;
    float blockHeight = 0;
    for (const Line& line : _lines) blockHeight += line.size * regular.LineHeight();
    // Relies on the anchors being numbered row by row: 5 is column 2, row 1.
    const int column = static_cast<int>(anchor) % 3;  // left, centre, right
    const int row = static_cast<int>(anchor) / 3;     // upper, middle, lower
    float top = size.y;
    // A block 40 high in a box of 100 starts at 70 and ends at 30.
    if (row == 1) top = (size.y + blockHeight) * 0.5f;
    if (row == 2) top = blockHeight;

    for (const Line& line : _lines) {
        // The regular face sets the baseline and line height for bold letters too, so mixed runs
        // line up.
        const float baseline = top - line.size * regular.Ascent();
        float pen = column == 0 ? 0 : column == 1 ? (size.x - line.width) * 0.5f : size.x - line.width;
        for (size_t k = line.first; k < line.end; ++k) {
            const Letter& l = _letters[k];
            FontAtlas& font = FontFor(*l.style, fonts);
            const float pixels = l.style->size * scale;
            const FontAtlas::Glyph& g = font.GlyphAt(l.codepoint, font.RasterSize(pixels));
            // A glyph with nothing to show adds no quad, but the pen still moves past it.
            if (g.visible)
                _glyphs.push_back({{pen + g.min.x * pixels, baseline + g.min.y * pixels},
                                   {pen + g.max.x * pixels, baseline + g.max.y * pixels},
                                   g.uvMin,
                                   g.uvMax,
                                   l.style->color,
                                   &font,
                                   g.page,
                                   l.style->italic ? kItalicSlant : 0.0f});
            pen += l.advance;
        }
        top -= line.size * regular.LineHeight();
    }
    return _glyphs;
}

// Returns a copy, since the list Layout refers to goes with the local object.
std::vector<PlacedGlyph> LayoutText(const std::vector<TextRun>& runs, Vector2 size, TextAnchor anchor,
                                    const TextFonts& fonts, float scale, bool shrinkToFit) {
    TextLayout layout;
    return layout.Layout(runs, size, anchor, fonts, scale, shrinkToFit);
}
