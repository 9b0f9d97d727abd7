// Fonts through FreeType: bad files refused with the file named, the fallback, glyphs beyond
// Latin-1 rasterised on demand, the missing glyph, and pages that never disturb earlier glyphs.
#include "platform/render/font_atlas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

// Loads a font through FontAtlas and checks what comes back: null and a logged error for bad
// files, or an atlas whose pages gain glyphs as they are asked for. Write and Bytes build the
// damaged inputs, while Texels and Ink turn a glyph's place in its page into pixels that can be
// compared or counted. Glyph checks ask for the glyph first and read its page afterwards, since
// GlyphAt is what draws it. The real-font tests need DejaVu Sans installed at this path.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a test loads it.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A count beyond the file's length is cut to what is there, so npos returns the whole file.
std::string Bytes(const std::string& path, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.substr(0, count);
}

// The texels of a glyph's image in its page.
std::vector<uint8_t> Texels(const FontAtlas& atlas, const FontAtlas::Glyph& g) {
    const FontAtlas::Page& page = atlas.Pages()[static_cast<size_t>(g.page)];
    // UVs are fractions of the page, so multiplying by its size gives texel edges. Rounding
    // matters: a product of 36.9999 must become column 37, where a plain cast would give 36.
    const int x0 = static_cast<int>(std::lround(g.uvMin.x * static_cast<float>(page.width)));
    const int x1 = static_cast<int>(std::lround(g.uvMax.x * static_cast<float>(page.width)));
    const int y0 = static_cast<int>(std::lround(g.uvMin.y * static_cast<float>(page.height)));
    const int y1 = static_cast<int>(std::lround(g.uvMax.y * static_cast<float>(page.height)));
    std::vector<uint8_t> out;
    // The maximum edges are exclusive, and coverage is stored row by row, one byte per texel.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            out.push_back(page.coverage[static_cast<size_t>(y) * static_cast<size_t>(page.width) +
                                        static_cast<size_t>(x)]);
    return out;
}

// Counts texels covered by more than half, so faint antialiased edges do not pass for a drawn
// shape.
int Ink(const std::vector<uint8_t>& texels) {
    int ink = 0;
    for (uint8_t t : texels) ink += t > 128;
    return ink;
}

class FontAtlasTest : public ::testing::Test {
protected:
    LogCapture log;
    TempFolder folder;
};

TEST_F(FontAtlasTest, AFileThatIsNoFontIsRefusedWithAnErrorNamingIt) {
    const std::string notes = folder / "notes.ttf", empty = folder / "empty.ttf", cut = folder / "cut.ttf",
                      header = folder / "header.ttf";
    Write(notes, "these are notes, not a font\n");
    Write(empty, "");
    Write(cut, Bytes(kFont, 600));  // the table directory, no tables
    // The explicit length 6 is needed because the literal starts with a zero byte, where a plain C
    // string would end.
    Write(header, std::string("\x00\x01\x00\x00\x00\x10", 6) + std::string(400, '\xff'));
    std::filesystem::create_directory(folder / "fonts.ttf");
    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {folder / "missing.ttf", "does not exist"},
        {notes, "is not a font file"},
        {empty, "is empty"},
        {cut, ""},
        {header, ""},
        {folder / "fonts.ttf", "it is a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        // Without this, an error left by an earlier case could satisfy this one's checks.
        log.Clear();
        EXPECT_EQ(FontAtlas::Load(c.path), nullptr) << c.path;
        EXPECT_TRUE(log.Contains(LogType::Error, "'" + c.path + "'")) << c.path;
        EXPECT_TRUE(log.Contains(LogType::Error, c.why)) << c.path;
    }
}

TEST_F(FontAtlasTest, AFontWithDamagedGlyphDataDrawsWhatItCanWithoutCrashing) {
    std::string bytes = Bytes(kFont, std::string::npos);
    ASSERT_GT(bytes.size(), 300000u);
    // Overwrites every seventh byte with the low byte of i * 131: 100000 gives 0xE0, 100007 gives
    // 0x75. The size check above keeps the writes in bounds.
    for (size_t i = 100000; i < 300000; i += 7) bytes[i] = static_cast<char>(i * 131);
    const std::string damaged = folder / "damaged.ttf";
    Write(damaged, bytes);
    auto atlas = FontAtlas::Load(damaged);
    ASSERT_NE(atlas, nullptr);  // the tables it opens with are intact
    int visible = 0;
    for (uint32_t cp = 32; cp < 0x500; ++cp) {
        // The result is unused; the call is here to run the metrics lookup on damaged data too.
        atlas->Advance(cp);
        visible += atlas->GlyphAt(cp, 24).visible;
    }
    EXPECT_GT(visible, 100);  // glyphs outside the damage still draw
}

TEST_F(FontAtlasTest, TheFallbackStandsInForABadFontAndTheFailureIsLoggedOnce) {
    const std::string notes = folder / "notes.ttf";
    Write(notes, "not a font");
    const auto atlas = FontAtlas::LoadOrFallback(notes, kFont);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->Path(), kFont);
    // One error in total, so the reason and the fallback's name checked below must share a single
    // message.
    EXPECT_EQ(log.Count(LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(LogType::Error, "'" + notes + "' is not a font file"));
    EXPECT_TRUE(log.Contains(LogType::Error, std::string("fallback font '") + kFont + "'"));
    EXPECT_TRUE(atlas->GlyphAt('A', 20).visible);

    log.Clear();
    EXPECT_EQ(FontAtlas::LoadOrFallback(notes, folder / "gone.ttf"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "'" + folder / "gone.ttf" + "' does not exist"));
    // A font that loads is used itself, so a missing fallback does no harm.
    EXPECT_EQ(FontAtlas::LoadOrFallback(kFont, folder / "gone.ttf")->Path(), kFont);
}

TEST_F(FontAtlasTest, GlyphsBeyondLatin1AreRasterisedWhenFirstAskedFor) {
    auto atlas = FontAtlas::Load(kFont);
    ASSERT_NE(atlas, nullptr);
    // Copied as a number, because drawing glyphs changes the page's version.
    const uint64_t before = atlas->Pages()[0].version;
    // Greek, Cyrillic, the euro sign, an arrow.
    for (uint32_t cp : {0x3A9u, 0x416u, 0x20ACu, 0x2192u}) {
        EXPECT_TRUE(atlas->HasGlyph(cp)) << cp;
        EXPECT_GT(atlas->Advance(cp), 0.3f) << cp;
        const FontAtlas::Glyph& g = atlas->GlyphAt(cp, 32);
        ASSERT_TRUE(g.visible) << cp;
        EXPECT_GT(Ink(Texels(*atlas, g)), 40) << cp;
        EXPECT_GT(g.max.y, 0.3f) << cp;  // stands on the baseline
    }
    EXPECT_GT(atlas->Pages()[0].version, before);
    // Asked again, the cache answers: nothing is drawn into the page.
    const uint64_t filled = atlas->Pages()[0].version;
    atlas->GlyphAt(0x3A9, 32);
    EXPECT_EQ(atlas->Pages()[0].version, filled);
}

TEST_F(FontAtlasTest, ACodePointTheFontLacksShowsTheFontsMissingGlyph) {
    auto atlas = FontAtlas::Load(kFont);
    ASSERT_NE(atlas, nullptr);
    const uint32_t han = 0x4E2D, yi = 0xA000;  // no CJK or Yi in DejaVu Sans
    EXPECT_FALSE(atlas->HasGlyph(han));
    const FontAtlas::Glyph& missing = atlas->GlyphAt(han, 24);
    ASSERT_TRUE(missing.visible);
    EXPECT_GT(Ink(Texels(*atlas, missing)), 20);
    // Compares addresses, not contents: both absent code points must resolve to the same cached
    // entry at this size.
    EXPECT_EQ(&atlas->GlyphAt(yi, 24), &missing);
    EXPECT_GT(atlas->Advance(han), 0);
}

TEST_F(FontAtlasTest, GlyphsAreRasterisedAtThePixelSizeAskedFor) {
    auto atlas = FontAtlas::Load(kFont);
    ASSERT_NE(atlas, nullptr);
    const FontAtlas::Glyph small = atlas->GlyphAt('H', 12);
    const FontAtlas::Glyph large = atlas->GlyphAt('H', 48);
    const auto texels = [&](const FontAtlas::Glyph& g) { return Texels(*atlas, g).size(); };
    // Per pixel of size the shapes agree; the images differ by the square of the size.
    EXPECT_NEAR(small.max.y, large.max.y, 0.05f);
    // (48 / 12) squared is 16; the tolerance absorbs rounding of the small image to whole texels.
    EXPECT_NEAR(static_cast<float>(texels(large)) / static_cast<float>(texels(small)), 16.0f, 4.0f);
    // Sizes round to the nearest pixel, then stay within 1 and 256: 0.2 would otherwise round to
    // 0.
    EXPECT_EQ(atlas->RasterSize(23.6f), 24);
    EXPECT_EQ(atlas->RasterSize(0.2f), 1);
    EXPECT_EQ(atlas->RasterSize(5000.0f), 256);
}

TEST_F(FontAtlasTest, NewPagesOpenWhenOneIsFullAndEarlierGlyphsStayIntact) {
    // Small pages make a few dozen large glyphs enough to fill several.
    auto atlas = FontAtlas::Load(kFont, {.pageSize = 128, .maxPixelSize = 48});
    ASSERT_NE(atlas, nullptr);
    struct Seen {
        FontAtlas::Glyph glyph;
        std::vector<uint8_t> texels;
    };
    std::vector<Seen> seen;
    for (uint32_t cp = 'A'; cp <= 'Z'; ++cp)
        for (int size : {40, 24}) {
            const FontAtlas::Glyph& g = atlas->GlyphAt(cp, size);
            // The texels are copied right after drawing, as the reference to compare with once
            // later glyphs have filled more pages.
            seen.push_back({g, Texels(*atlas, g)});
        }
    // These 32 glyphs only take up room: their texels stay empty, and they join the overlap check
    // alone.
    for (uint32_t cp = 0x410; cp < 0x430; ++cp) seen.push_back({atlas->GlyphAt(cp, 40), {}});
    ASSERT_GT(atlas->Pages().size(), 3u);
    for (const FontAtlas::Page& page : atlas->Pages()) EXPECT_EQ(page.width, 128);
    // The first 52 entries are the 26 capitals at two sizes, the ones with saved texels; index 0
    // is A at 40, index 1 is A at 24.
    for (size_t i = 0; i < 52; ++i) {
        const Seen& s = seen[i];
        EXPECT_EQ(Texels(*atlas, s.glyph), s.texels) << "glyph " << i;
        EXPECT_GT(Ink(s.texels), 10) << "glyph " << i;
    }
    // No two images share texels.
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) {
            const auto& a = seen[i].glyph;
            const auto& b = seen[j].glyph;
            // Two rectangles are apart when one ends before the other starts on either axis.
            // Touching edges count as apart, since maximum edges are exclusive: 0 to 0.25 and 0.25
            // to 0.5 share nothing.
            const bool apart = a.page != b.page || a.uvMax.x <= b.uvMin.x || b.uvMax.x <= a.uvMin.x ||
                               a.uvMax.y <= b.uvMin.y || b.uvMax.y <= a.uvMin.y;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
}

}  // namespace
