#include "platform/render/font_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"

namespace {
constexpr int kAsciiFirst = 32, kAsciiCount = 95;
constexpr int kLatinFirst = 160, kLatinCount = 96;
constexpr float kItalicSlant = 0.2f;
constexpr float kLineSpacing = 1.0f;  // times the font's own line height

std::vector<FontAtlas::Glyph> ToGlyphs(const std::vector<stbtt_packedchar>& packed, float bakePixels, int w,
                                       int h) {
    std::vector<FontAtlas::Glyph> out;
    out.reserve(packed.size());
    for (const stbtt_packedchar& p : packed) {
        FontAtlas::Glyph g;
        g.min = {p.xoff / bakePixels, -p.yoff2 / bakePixels};
        g.max = {p.xoff2 / bakePixels, -p.yoff / bakePixels};
        g.uvMin = {static_cast<float>(p.x0) / static_cast<float>(w),
                   static_cast<float>(p.y0) / static_cast<float>(h)};
        g.uvMax = {static_cast<float>(p.x1) / static_cast<float>(w),
                   static_cast<float>(p.y1) / static_cast<float>(h)};
        g.advance = p.xadvance / bakePixels;
        g.visible = p.x1 > p.x0 && p.y1 > p.y0;
        out.push_back(g);
    }
    return out;
}
}  // namespace

std::unique_ptr<FontAtlas> FontAtlas::Load(const std::string& path, float bakePixels) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        Log::Error("FontAtlas.Load: cannot read the TrueType font " + path);
        return nullptr;
    }
    auto atlas = std::make_unique<FontAtlas>();
    atlas->_coverage.assign(static_cast<size_t>(atlas->_width) * static_cast<size_t>(atlas->_height), 0);
    std::vector<stbtt_packedchar> ascii(kAsciiCount), latin(kLatinCount);
    stbtt_pack_context pack;
    stbtt_PackBegin(&pack, atlas->_coverage.data(), atlas->_width, atlas->_height, 0, 1, nullptr);
    stbtt_PackSetOversampling(&pack, 2, 2);
    stbtt_pack_range ranges[2] = {};
    ranges[0] = {bakePixels, kAsciiFirst, nullptr, kAsciiCount, ascii.data(), 0, 0};
    ranges[1] = {bakePixels, kLatinFirst, nullptr, kLatinCount, latin.data(), 0, 0};
    const int packed = stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges, 2);
    stbtt_PackEnd(&pack);
    if (!packed) Log::Warning("FontAtlas.Load: some glyphs of " + path + " did not fit the atlas");

    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    const float scale = stbtt_ScaleForPixelHeight(&info, bakePixels) / bakePixels;
    atlas->_ascent = static_cast<float>(ascent) * scale;
    atlas->_descent = static_cast<float>(descent) * scale;
    atlas->_lineGap = static_cast<float>(lineGap) * scale;
    atlas->_ascii = ToGlyphs(ascii, bakePixels, atlas->_width, atlas->_height);
    atlas->_latin1 = ToGlyphs(latin, bakePixels, atlas->_width, atlas->_height);
    return atlas;
}

const FontAtlas::Glyph& FontAtlas::GlyphOf(uint32_t codepoint) const {
    if (codepoint >= kAsciiFirst && codepoint < kAsciiFirst + kAsciiCount)
        return _ascii[codepoint - kAsciiFirst];
    if (codepoint >= kLatinFirst && codepoint < kLatinFirst + kLatinCount)
        return _latin1[codepoint - kLatinFirst];
    return _ascii['?' - kAsciiFirst];
}

uint32_t NextCodepoint(const std::string& text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b = byte(i);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
        ++i;
        return '?';
    }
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

namespace {
struct Letter {
    uint32_t codepoint;
    const TextStyle* style;
};

struct Line {
    std::vector<Letter> letters;
    float width = 0;
    float size = 0;  // the largest font size on the line
};

const FontAtlas& FontFor(const TextStyle& s, const FontAtlas& regular, const FontAtlas* bold) {
    return s.bold && bold ? *bold : regular;
}

float Advance(const Letter& l, const FontAtlas& regular, const FontAtlas* bold) {
    return FontFor(*l.style, regular, bold).GlyphOf(l.codepoint).advance * l.style->size;
}

// Breaks at newlines, and before a word that would cross the right edge.
std::vector<Line> BreakLines(const std::vector<Letter>& letters, float maxWidth, const FontAtlas& regular,
                             const FontAtlas* bold) {
    std::vector<Line> lines(1);
    size_t i = 0;
    while (i < letters.size()) {
        if (letters[i].codepoint == '\n') {
            lines.emplace_back();
            ++i;
            continue;
        }
        size_t end = i;  // one word and the spaces after it
        float width = 0;
        while (end < letters.size() && letters[end].codepoint != ' ' && letters[end].codepoint != '\n')
            width += Advance(letters[end++], regular, bold);
        while (end < letters.size() && letters[end].codepoint == ' ')
            width += Advance(letters[end++], regular, bold);
        Line* line = &lines.back();
        if (!line->letters.empty() && line->width + width > maxWidth) line = &lines.emplace_back();
        for (size_t k = i; k < end; ++k) {
            line->letters.push_back(letters[k]);
            line->size = std::max(line->size, letters[k].style->size);
        }
        line->width += width;
        i = end;
    }
    for (Line& line : lines) {
        if (line.size == 0 && !letters.empty()) line.size = letters.front().style->size;
        // Trailing spaces take no room when aligning.
        while (!line.letters.empty() && line.letters.back().codepoint == ' ') {
            line.width -= Advance(line.letters.back(), regular, bold);
            line.letters.pop_back();
        }
    }
    return lines;
}
}  // namespace

std::vector<PlacedGlyph> LayoutText(const std::vector<TextRun>& runs, Vector2 size, TextAnchor anchor,
                                    const FontAtlas& regular, const FontAtlas* bold) {
    std::vector<Letter> letters;
    for (const TextRun& run : runs)
        for (size_t i = 0; i < run.text.size();) letters.push_back({NextCodepoint(run.text, i), &run.style});
    if (letters.empty()) return {};
    const std::vector<Line> lines = BreakLines(letters, size.x, regular, bold);

    const float lineFactor = (regular.Ascent() - regular.Descent() + regular.LineGap()) * kLineSpacing;
    float blockHeight = 0;
    for (const Line& line : lines) blockHeight += line.size * lineFactor;
    const int column = static_cast<int>(anchor) % 3;  // left, centre, right
    const int row = static_cast<int>(anchor) / 3;     // upper, middle, lower
    float top = size.y;
    if (row == 1) top = (size.y + blockHeight) * 0.5f;
    if (row == 2) top = blockHeight;

    std::vector<PlacedGlyph> out;
    out.reserve(letters.size());
    for (const Line& line : lines) {
        const float baseline = top - line.size * regular.Ascent();
        float pen = column == 0 ? 0 : column == 1 ? (size.x - line.width) * 0.5f : size.x - line.width;
        for (const Letter& l : line.letters) {
            const FontAtlas& font = FontFor(*l.style, regular, bold);
            const FontAtlas::Glyph& g = font.GlyphOf(l.codepoint);
            const float s = l.style->size;
            if (g.visible)
                out.push_back({{pen + g.min.x * s, baseline + g.min.y * s},
                               {pen + g.max.x * s, baseline + g.max.y * s},
                               g.uvMin,
                               g.uvMax,
                               l.style->color,
                               l.style->bold && bold,
                               l.style->italic ? kItalicSlant : 0.0f});
            pen += g.advance * s;
        }
        top -= line.size * lineFactor;
    }
    return out;
}
