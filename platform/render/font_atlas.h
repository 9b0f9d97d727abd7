// Fonts for UI text: a font file opened with FreeType and a glyph cache filled on demand, per
// whole pixel size, into coverage pages the renderer uploads as textures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

struct FontAtlasDefinition {
    int pageSize = 1024;     // texels a side of each coverage page
    int maxPixelSize = 256;  // larger text is drawn from glyphs rasterised at this size
};

class FontAtlas {
public:
    // Nothing, with an error naming the file, when it is missing or not a scalable font with
    // a Unicode character map.
    static std::unique_ptr<FontAtlas> Load(const std::string& path,
                                           const FontAtlasDefinition& definition = {});
    // The font at `path`, or else `fallback` (the failure logged once, naming both files);
    // nothing only when neither loads.
    static std::unique_ptr<FontAtlas> LoadOrFallback(const std::string& path, const std::string& fallback,
                                                     const FontAtlasDefinition& definition = {});

    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    const std::string& Path() const { return _path; }

    // Per pixel of font size (the em square); descent is negative.
    float Ascent() const { return _ascent; }
    float Descent() const { return _descent; }
    float LineHeight() const { return _lineHeight; }

    // The pen's advance per pixel of font size. Unhinted, so a string's width grows exactly
    // with the font size and text breaks into the same lines at every scale.
    float Advance(uint32_t codepoint);
    // False when the font has no glyph of its own for the code point (it shows the missing glyph).
    bool HasGlyph(uint32_t codepoint) const;

    struct Glyph {
        Vector2 min{0, 0}, max{0, 0};      // per pixel of font size, from the pen on the baseline, y up
        Vector2 uvMin{0, 0}, uvMax{0, 0};  // in its page; uv y grows downwards
        int page = 0;
        bool visible = false;
    };
    // The code point's image at a whole pixel size, rasterised on first use. The reference
    // stays valid while the atlas lives.
    const Glyph& GlyphAt(uint32_t codepoint, int pixelSize);
    // The whole pixel size glyphs for text of `fontPixels` are rasterised at.
    int RasterSize(float fontPixels) const;

    struct Page {
        int width = 0, height = 0;
        std::vector<uint8_t> coverage;  // one byte a texel, rows from the top
        uint64_t version = 0;           // grows whenever glyphs are added
    };
    const std::vector<Page>& Pages() const { return _pages; }

private:
    struct Face;
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct PageSpace {
        std::vector<Shelf> shelves;
        int top = 0;  // below the last shelf
    };
    struct Metrics {
        uint32_t glyphIndex = 0;
        float advance = 0;
    };

    FontAtlas(std::unique_ptr<Face> face, std::string path, const FontAtlasDefinition& definition);
    // The face in the file, or nothing with `why` saying what is wrong with it.
    static std::unique_ptr<Face> OpenFace(const std::string& path, std::string& why);

    std::unique_ptr<Face> _face;
    std::string _path;
    FontAtlasDefinition _definition;
    float _ascent = 0.8f, _descent = -0.2f, _lineHeight = 1.0f;
    std::unordered_map<uint32_t, Metrics> _metrics;  // by code point
    std::unordered_map<uint64_t, Glyph> _glyphs;     // by pixel size and glyph index
    std::vector<Page> _pages;
    std::vector<PageSpace> _space;
    bool _warnedFull = false;

    const Metrics& MetricsOf(uint32_t codepoint);
    Glyph Rasterise(uint32_t glyphIndex, int pixelSize);
    // Where a w x h image goes, with its page; false when it fits no page at all.
    bool Place(int w, int h, int& page, int& x, int& y);
};
