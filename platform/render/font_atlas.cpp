/*
 * Turns a font file into metrics and glyph images packed into coverage pages. Load and
 * LoadOrFallback open and check the file through OpenFace, and the constructor accepts only a face
 * that passed. From then on the caches fill on demand: MetricsOf maps a code point to a glyph
 * index and advance, GlyphAt looks that index up at a pixel size, and on a miss Rasterise renders
 * the image, asks Place for room and copies it in. A page's version goes up with each copy, which
 * tells GlUi::SyncPages to upload it again. The calls that fill the caches share one FreeType face
 * whose size and glyph slot they change.
 */
#include "platform/render/font_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/regular_file.h"

// Owns the FreeType library, the face opened from it and the file's bytes. The members are
// destroyed after the destructor's body has run, so the bytes outlast the face that reads them.
struct FontAtlas::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<FT_Byte> data;  // FreeType reads the font from here while the face lives

    // The face goes before the library it came from. Either may still be null when OpenFace gives
    // up halfway, so each is checked and an early return there needs no cleanup of its own.
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

constexpr int kPadding = 1;  // empty texels around each glyph, so filtering never reads a neighbour

// Size in the high 32 bits, glyph index in the low 32, so two different pairs cannot share a key:
// size 16 with glyph 5 gives 0x1000000005. Keying by glyph index rather than code point lets code
// points that map to the same glyph share one image.
uint64_t GlyphKey(int pixelSize, uint32_t glyphIndex) {
    return (static_cast<uint64_t>(pixelSize) << 32) | glyphIndex;
}

}  // namespace

std::unique_ptr<FontAtlas::Face> FontAtlas::OpenFace(const std::string& path, std::string& why) {
    auto face = std::make_unique<Face>();
    try {
        const std::string bytes = ReadRegularFile(path);
        face->data.assign(bytes.begin(), bytes.end());
    } catch (const FileReadError& e) {
        why = e.Error() == ENOENT ? "the font file '" + path + "' does not exist"
                                  : "the font file '" + path + "' cannot be read: " + e.Reason();
        return nullptr;
    }
    if (face->data.empty()) {
        why = "the font file '" + path + "' is empty";
        return nullptr;
    }
    if (FT_Init_FreeType(&face->library) != 0) {
        why = "FreeType cannot start to read '" + path + "'";
        return nullptr;
    }
    // FreeType keeps a pointer into these bytes instead of copying them, so the vector must not be
    // resized or reassigned once the face is open. Index 0 takes the first face of a collection.
    const FT_Error error = FT_New_Memory_Face(face->library, face->data.data(),
                                              static_cast<FT_Long>(face->data.size()), 0, &face->face);
    if (error != 0) {
        why = "'" + path + "' is not a font file";
        if (error != FT_Err_Unknown_File_Format) why += " (FreeType error " + std::to_string(error) + ")";
        return nullptr;
    }
    // Bitmap-only fonts are refused here. The em size is checked as well because the constructor
    // and MetricsOf divide by it.
    if (!FT_IS_SCALABLE(face->face) || face->face->units_per_EM == 0) {
        why = "'" + path + "' holds no scalable font";
        return nullptr;
    }
    // Lookups pass Unicode code points to FT_Get_Char_Index, which answers through the selected
    // character map.
    if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0) {
        why = "'" + path + "' has no Unicode character map";
        return nullptr;
    }
    return face;
}

std::unique_ptr<FontAtlas> FontAtlas::Load(const std::string& path, const FontAtlasDefinition& definition) {
    std::string why;
    std::unique_ptr<Face> face = OpenFace(path, why);
    if (!face) {
        Log::Error("FontAtlas.Load: " + why);
        return nullptr;
    }
    return std::unique_ptr<FontAtlas>(new FontAtlas(std::move(face), path, definition));
}

std::unique_ptr<FontAtlas> FontAtlas::LoadOrFallback(const std::string& path, const std::string& fallback,
                                                     const FontAtlasDefinition& definition) {
    std::string why;
    if (std::unique_ptr<Face> face = OpenFace(path, why))
        return std::unique_ptr<FontAtlas>(new FontAtlas(std::move(face), path, definition));
    // With no other file to try, the first failure is the final one. Otherwise it is logged
    // together with the fallback, and Load logs a second error if the fallback fails too.
    if (fallback.empty() || fallback == path) {
        Log::Error("FontAtlas.Load: " + why);
        return nullptr;
    }
    Log::Error("FontAtlas.Load: " + why + "; text uses the fallback font '" + fallback + "'");
    return Load(fallback, definition);
}

FontAtlas::FontAtlas(std::unique_ptr<Face> face, std::string path, const FontAtlasDefinition& definition)
    : _face(std::move(face)), _path(std::move(path)), _definition(definition) {
    // The page size is raised to at least 64 first, so half of it is at least 32 and the clamp
    // below has a valid range. Glyph sizes stop at half a page: a 256 page caps the default
    // maximum of 256 at 128.
    _definition.pageSize = std::max(_definition.pageSize, 64);
    _definition.maxPixelSize = std::clamp(_definition.maxPixelSize, 1, _definition.pageSize / 2);
    const FT_Face f = _face->face;
    const auto em = static_cast<float>(f->units_per_EM);
    // Font units divided by the em size give values per pixel of font size: an ascender of 1900 in
    // an em of 2048 is about 0.93.
    _ascent = static_cast<float>(f->ascender) / em;
    _descent = static_cast<float>(f->descender) / em;
    _lineHeight = static_cast<float>(f->height) / em;
    // Some fonts leave the vertical metrics out; the bounding box stands in.
    if (_ascent <= 0) _ascent = static_cast<float>(f->bbox.yMax) / em;
    if (_descent >= 0) _descent = std::min(0.0f, static_cast<float>(f->bbox.yMin) / em);
    // A line is at least as tall as ascent and descent together, so neighbouring lines do not
    // overlap: 0.9 and -0.3 raise a height of 1.0 to 1.2.
    if (_lineHeight < _ascent - _descent) _lineHeight = _ascent - _descent;
    if (_lineHeight <= 0) _ascent = 0.8f, _descent = -0.2f, _lineHeight = 1.0f;
    // _pages and _space run in parallel, entry for entry; Place adds to both when it opens a page.
    _pages.push_back({});
    _space.push_back({});
    Page& first = _pages.back();
    first.width = first.height = _definition.pageSize;
    first.coverage.assign(static_cast<size_t>(first.width) * static_cast<size_t>(first.height), 0);
}

FontAtlas::~FontAtlas() = default;

// Looks a code point up once and keeps the result, missing glyphs included. The returned reference
// survives later insertions, since an unordered_map does not move its elements when it rehashes.
const FontAtlas::Metrics& FontAtlas::MetricsOf(uint32_t codepoint) {
    if (auto it = _metrics.find(codepoint); it != _metrics.end()) return it->second;
    const FT_Face f = _face->face;
    Metrics m;
    m.glyphIndex = FT_Get_Char_Index(f, codepoint);  // 0 is the font's missing glyph
    FT_Fixed advance = 0;
    // FT_LOAD_NO_SCALE returns the advance in font units, whatever pixel size Rasterise last set
    // on the face: 1024 units in an em of 2048 become 0.5. If the call fails, the advance stays 0.
    if (FT_Get_Advance(f, m.glyphIndex, FT_LOAD_NO_SCALE, &advance) == 0)
        m.advance = static_cast<float>(advance) / static_cast<float>(f->units_per_EM);
    return _metrics.emplace(codepoint, m).first->second;
}

float FontAtlas::Advance(uint32_t codepoint) { return MetricsOf(codepoint).advance; }

bool FontAtlas::HasGlyph(uint32_t codepoint) const { return FT_Get_Char_Index(_face->face, codepoint) != 0; }

int FontAtlas::RasterSize(float fontPixels) const {
    // Written as a negated comparison so that NaN also ends up at 1, along with zero and negative
    // sizes.
    if (!(fontPixels > 0)) return 1;
    return static_cast<int>(
        std::clamp(std::lround(fontPixels), 1L, static_cast<long>(_definition.maxPixelSize)));
}

const FontAtlas::Glyph& FontAtlas::GlyphAt(uint32_t codepoint, int pixelSize) {
    // Clamped before the key is built, so with a maximum of 256 a request for 300 finds the same
    // entry as one for 256.
    pixelSize = std::clamp(pixelSize, 1, _definition.maxPixelSize);
    const uint32_t index = MetricsOf(codepoint).glyphIndex;
    const uint64_t key = GlyphKey(pixelSize, index);
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;
    // Glyphs that came back invisible are stored too, so a space or a glyph that failed to render
    // is not tried again.
    return _glyphs.emplace(key, Rasterise(index, pixelSize)).first->second;
}

FontAtlas::Glyph FontAtlas::Rasterise(uint32_t glyphIndex, int pixelSize) {
    Glyph g;
    const FT_Face f = _face->face;
    // Light hinting keeps the shapes crisp vertically and leaves the widths alone.
    if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize)) != 0 ||
        FT_Load_Glyph(f, glyphIndex, FT_LOAD_TARGET_LIGHT) != 0 ||
        FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return g;
    // The slot belongs to the face and is overwritten by the next glyph loaded, so everything
    // needed from it is copied out before returning.
    const FT_GlyphSlot slot = f->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    if (w == 0 || h == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return g;  // a space
    int page = 0, x = 0, y = 0;
    // The padding is part of the reserved room: an 8 x 14 image takes 10 x 16 texels. The uv
    // rectangle set below covers only the image inside it.
    if (!Place(w + 2 * kPadding, h + 2 * kPadding, page, x, y)) {
        if (!_warnedFull)
            Log::Warning("FontAtlas: a glyph of " + std::to_string(pixelSize) + " px from '" + _path +
                         "' is larger than an atlas page");
        _warnedFull = true;
        return g;
    }
    // Taken only after Place, which may append to _pages and so move the Page objects.
    Page& p = _pages[static_cast<size_t>(page)];
    x += kPadding, y += kPadding;
    const int pitch = std::abs(bitmap.pitch);
    for (int row = 0; row < h; ++row) {
        // A negative pitch stores the rows bottom up.
        const int source = bitmap.pitch >= 0 ? row : h - 1 - row;
        const uint8_t* from = bitmap.buffer + static_cast<ptrdiff_t>(source) * pitch;
        std::copy_n(from, w,
                    &p.coverage[static_cast<size_t>(y + row) * static_cast<size_t>(p.width) +
                                static_cast<size_t>(x)]);
    }
    p.version++;
    const auto size = static_cast<float>(pixelSize);
    const auto left = static_cast<float>(slot->bitmap_left), top = static_cast<float>(slot->bitmap_top);
    // Bearings and size in pixels become units per pixel of font size. At 16 px, left 1, top 12
    // and an 8 x 14 image give min (0.0625, -0.125) and max (0.5625, 0.75).
    g.min = {left / size, (top - static_cast<float>(h)) / size};
    g.max = {(left + static_cast<float>(w)) / size, top / size};
    const auto pw = static_cast<float>(p.width), ph = static_cast<float>(p.height);
    g.uvMin = {static_cast<float>(x) / pw, static_cast<float>(y) / ph};
    g.uvMax = {static_cast<float>(x + w) / pw, static_cast<float>(y + h) / ph};
    g.page = page;
    g.visible = true;
    return g;
}

// Shelves: rows of images of about the same height, filled left to right; a page that has
// no room left stays as it is and a new one is opened, so placed glyphs never move.
bool FontAtlas::Place(int w, int h, int& page, int& x, int& y) {
    const int size = _definition.pageSize;
    if (w > size || h > size) return false;
    // Rounding up to a multiple of 8 lets glyphs of similar height share a shelf: 13 becomes 16,
    // and 16 stays 16.
    const int shelfHeight = std::min(size, (h + 7) / 8 * 8);
    for (size_t p = 0; p < _pages.size(); ++p) {
        PageSpace& space = _space[p];
        for (Shelf& shelf : space.shelves) {
            // A shelf may be at most 8 texels taller than the rounded height, so small images do
            // not use up tall shelves. An image 13 high goes on shelves of 16 or 24 but not on one
            // of 32.
            if (h > shelf.height || shelf.height > shelfHeight + 8 || shelf.x + w > size) continue;
            page = static_cast<int>(p), x = shelf.x, y = shelf.y;
            shelf.x += w;
            return true;
        }
        if (space.top + shelfHeight <= size) {
            space.shelves.push_back({space.top, shelfHeight, w});
            page = static_cast<int>(p), x = 0, y = space.top;
            space.top += shelfHeight;
            return true;
        }
    }
    // No existing page had room, so a page and its shelf record are appended together, with the
    // image already booked at the start of the first shelf.
    Page& fresh = _pages.emplace_back();
    fresh.width = fresh.height = size;
    fresh.coverage.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    _space.push_back({{{0, shelfHeight, w}}, shelfHeight});
    page = static_cast<int>(_pages.size() - 1), x = 0, y = 0;
    return true;
}
