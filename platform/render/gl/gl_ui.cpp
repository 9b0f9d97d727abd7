/*
 * Draws the sky gradient and the frame's UI as coloured triangles in screen pixels, all with one
 * shader program and one vertex buffer. DrawUi first walks the frame's draws in order, and
 * AddImage and AddText append vertices and batches. Laying out text can put new glyphs into the
 * font atlases, so SyncPages uploads changed pages only after that walk and before the first draw
 * call. The batches are then drawn in the order they were added, which keeps later elements on
 * top. _vertices, _batches and _pages are scratch storage refilled as the work goes on.
 */
#include "platform/render/gl/gl_ui.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// Screen pixels (origin bottom left). Mode 0 solid, 1 sprite texture, 2 font coverage.
constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
})";
// Mode 2 takes only opacity from the texture, from the red channel of the one-channel page, and
// the colour from the vertex. One page can therefore serve text of any colour.
constexpr const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform int uMode;
uniform sampler2D uTexture;
out vec4 oColor;
void main() {
    if (uMode == 1) oColor = texture(uTexture, vUv) * vColor;
    else if (uMode == 2) oColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vUv).r);
    else oColor = vColor;
})";

// Eight directions around a glyph: an outline drawn as the glyph moved out and back.
constexpr Vector2 kOutlineDirections[] = {{1, 0},         {-1, 0},         {0, 1},          {0, -1},
                                          {0.71f, 0.71f}, {-0.71f, 0.71f}, {0.71f, -0.71f}, {-0.71f, -0.71f}};

}  // namespace

// Both vectors are cleared together because SyncPages uses their common length to tell which pages
// are new.
void GlUi::PageTextures::Free() {
    if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    textures.clear();
    versions.clear();
}

GlUi::GlUi(std::unique_ptr<FontAtlas> regular, std::unique_ptr<FontAtlas> bold)
    : _regular(std::move(regular)), _bold(std::move(bold)) {
    _program = LinkProgram(kUiVertex, kUiFragment);
    _screen = glGetUniformLocation(_program, "uScreen");
    _mode = glGetUniformLocation(_program, "uMode");
    _texture = glGetUniformLocation(_program, "uTexture");
    // A single white texel, bound for solid shapes and returned by PageTexture when a page has no
    // texture yet.
    const uint8_t white[4] = {255, 255, 255, 255};
    _white = UploadRgba(1, 1, white);
    glGenBuffers(1, &_vbo);
    glGenVertexArrays(1, &_vao);
    // The vertex array records the attribute layout along with the buffer bound at the time, so
    // _vbo is bound before the pointers are set. Later glBufferData calls replace the contents of
    // the same buffer and leave this setup valid.
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
}

GlUi::~GlUi() {
    _regularPages.Free();
    _boldPages.Free();
    glDeleteTextures(1, &_white);
    glDeleteBuffers(1, &_vbo);
    glDeleteVertexArrays(1, &_vao);
    glDeleteProgram(_program);
}

void GlUi::Use(const RenderFrame& frame, int mode, GLuint texture) {
    // glUniform calls act on the program in use, so this comes first.
    glUseProgram(_program);
    glUniform2f(_screen, static_cast<float>(frame.width), static_cast<float>(frame.height));
    glUniform1i(_mode, mode);
    glUniform1i(_texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Fills the screen with two triangles whose lower corners have one colour and upper corners the
// other; interpolation makes the gradient. With the depth test off, depth is neither tested nor
// written. The test stays off on return, so a pass that needs depth must enable it. The result is
// the number of draw calls.
size_t GlUi::DrawSky(const RenderFrame& frame) {
    const auto w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
    const Vertex quad[6] = {{{0, 0}, {}, frame.skyBottom}, {{w, 0}, {}, frame.skyBottom},
                            {{w, h}, {}, frame.skyTop},    {{0, 0}, {}, frame.skyBottom},
                            {{w, h}, {}, frame.skyTop},    {{0, h}, {}, frame.skyTop}};
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    Use(frame, 0, _white);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    return 1;
}

// Extends the last batch when state matches and the vertices follow on directly: 0 to 5 and then 6
// to 11 become one draw of 12. Only the last batch is considered, because joining an earlier one
// would change what lies on top.
void GlUi::AddBatch(int mode, GLuint texture, const FontAtlas* font, int page, size_t first, size_t count) {
    if (count == 0) return;
    Batch* last = _batches.empty() ? nullptr : &_batches.back();
    if (last && last->mode == mode && last->texture == texture && last->font == font && last->page == page &&
        last->first + last->count == first)
        last->count += count;
    else
        _batches.push_back({mode, texture, font, page, first, count});
}

// Texture rows run top down, the rect's v bottom up.
void GlUi::AddImage(const UiDraw& d, SpriteTextures& sprites) {
    // With no sprite or an unreadable one the texture is 0, and the shape is drawn solid in its
    // own colour.
    const GLuint texture = d.sprite ? sprites.Get(*d.sprite) : 0;
    const size_t first = _vertices.size();
    if (texture && d.IsSliced()) {
        AddSliced(d);
    } else {
        const auto vertex = [&](Vector2 uv) { return Vertex{d.At(uv), {uv.x, 1 - uv.y}, d.color}; };
        // A fan around the first point, which suits convex polygons: five points give triangles
        // 0-1-2, 0-2-3 and 0-3-4, nine vertices. Fewer than three points give none, and AddBatch
        // ignores the empty range.
        for (size_t i = 1; i + 1 < d.polygon.size(); ++i)
            for (const Vector2& p : {d.polygon[0], d.polygon[i], d.polygon[i + 1]})
                _vertices.push_back(vertex(p));
    }
    AddBatch(texture ? 1 : 0, texture ? texture : _white, nullptr, 0, first, _vertices.size() - first);
}

// Nine quads: the corners keep the sprite's border size, the edges stretch one way, the middle
// both ways.
void GlUi::AddSliced(const UiDraw& d) {
    // The cut lines as fractions of the rect, with x, y, z, w as left, bottom, right and top
    // borders. Borders of 0.25 left and right give 0, 0.25, 0.75, 1. The sprite has cuts of its
    // own, so a border can take a different share of the rect than of the texture.
    const float xs[4] = {0, d.slice.x, 1 - d.slice.z, 1}, ys[4] = {0, d.slice.y, 1 - d.slice.w, 1};
    const float us[4] = {0, d.sliceUv.x, 1 - d.sliceUv.z, 1}, vs[4] = {0, d.sliceUv.y, 1 - d.sliceUv.w, 1};
    const auto vertex = [&](int i, int j) {
        return Vertex{d.At({xs[i], ys[j]}), {us[i], 1 - vs[j]}, d.color};
    };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // A border of zero leaves an empty strip, and borders that together exceed the rect
            // turn the middle inside out: 0.6 on both sides puts the cuts at 0.6 and 0.4. Such
            // cells are left out.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            const Vertex a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1),
                         e = vertex(i, j + 1);
            for (const Vertex* v : {&a, &b, &c, &a, &c, &e}) _vertices.push_back(*v);
        }
}

// Laid out in the rect's screen pixels with the font sizes scaled to pixels, so glyphs are
// rasterised at the size they show. The shadow goes under the outline, the outline under the
// glyphs.
void GlUi::AddText(const UiDraw& d) {
    if (!_regular) return;
    // The axes are the rect's sides in screen pixels, so their lengths hold even when the rect is
    // rotated. Zero lengths are turned away because positions are divided by them below.
    const Vector2 size{glm::length(d.axisX), glm::length(d.axisY)};
    if (size.x <= 0 || size.y <= 0) return;
    const TextFonts fonts{_regular.get(), _bold.get()};
    const std::vector<PlacedGlyph>& glyphs =
        _textLayout.Layout(d.runs, size, d.alignment, fonts, d.pixelScale, d.shrinkToFit);
    // The atlas pages the glyphs are on: each layer draws page by page, so a layer of a text
    // costs one batch per page however many copies of the glyphs it draws.
    _pages.clear();
    for (const PlacedGlyph& g : glyphs)
        if (std::find(_pages.begin(), _pages.end(), std::pair{g.font, g.page}) == _pages.end())
            _pages.emplace_back(g.font, g.page);
    // Draws every glyph once per offset. A null color keeps each glyph's own colour, while a given
    // one replaces it for shadow and outline. With pages on the outside, an outline over two pages
    // makes 2 batches for its 8 directions instead of 16.
    const auto layer = [&](const Vector2* offsets, size_t count, float distance, const Color* color) {
        for (const auto& [font, page] : _pages)
            for (size_t k = 0; k < count; ++k) {
                const Vector2 offset = offsets[k] * distance;
                const auto at = [&](float x, float y) {
                    // At takes fractions of the rect, so pixels are divided by its size: x 50 in a
                    // rect 200 wide is 0.25. Rotation of the rect thereby applies to the glyphs as
                    // well.
                    return d.At({(x + offset.x) / size.x, (y + offset.y) / size.y});
                };
                for (const PlacedGlyph& g : glyphs) {
                    if (g.font != font || g.page != page) continue;
                    const Color c =
                        color ? Color{color->r, color->g, color->b, g.color.a > 0 ? color->a : 0} : g.color;
                    // Shifts only the top edge sideways to slant the glyph: a height of 20 with a
                    // slant of 0.2 moves it by 4 pixels.
                    const float lift = (g.max.y - g.min.y) * g.slant;
                    // Positions grow upwards and page rows downwards, so the lower corners take
                    // uvMax.y.
                    const Vertex v0{at(g.min.x, g.min.y), {g.uvMin.x, g.uvMax.y}, c};
                    const Vertex v1{at(g.max.x, g.min.y), {g.uvMax.x, g.uvMax.y}, c};
                    const Vertex v2{at(g.max.x + lift, g.max.y), {g.uvMax.x, g.uvMin.y}, c};
                    const Vertex v3{at(g.min.x + lift, g.max.y), {g.uvMin.x, g.uvMin.y}, c};
                    const size_t first = _vertices.size();
                    for (const Vertex* v : {&v0, &v1, &v2, &v0, &v2, &v3}) _vertices.push_back(*v);
                    // The texture is passed as 0 because the page may not be on the GPU yet;
                    // DrawUi finds it from font and page once SyncPages has run.
                    AddBatch(2, 0, font, page, first, 6);
                }
            }
    };
    const TextEffect& fx = d.effect;
    const Vector2 still{0, 0};
    // Offsets and outline width are scaled like the font, so effects keep their proportion to the
    // text.
    if (fx.HasShadow()) layer(&fx.shadowOffset, 1, d.pixelScale, &fx.shadowColor);
    if (fx.HasOutline())
        layer(kOutlineDirections, std::size(kOutlineDirections), fx.outlineWidth * d.pixelScale,
              &fx.outlineColor);
    layer(&still, 1, 1, nullptr);
}

size_t GlUi::DrawUi(const RenderFrame& frame, SpriteTextures& sprites) {
    _vertices.clear();
    _batches.clear();
    for (const UiDraw& d : frame.ui) {
        if (d.kind == UiDraw::Kind::Image)
            AddImage(d, sprites);
        else
            AddText(d);
    }
    // Returns before any GL state is touched when there is nothing to draw.
    if (_vertices.empty()) return 0;
    SyncPages(_regular.get(), _regularPages);
    if (_bold.get() != _regular.get()) SyncPages(_bold.get(), _boldPages);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Colour is mixed by source alpha, while alpha itself adds up as coverage: 0.5 over 0.5 gives
    // 0.75. Using the colour factors for alpha too would give 0.5 and leave the target too
    // transparent.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // One upload holds the whole UI, and each batch's first is an index into it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)),
                 _vertices.data(), GL_STREAM_DRAW);
    for (const Batch& b : _batches) {
        Use(frame, b.mode, b.font ? PageTexture(b.font, b.page) : b.texture);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glDisable(GL_BLEND);
    return _batches.size();
}

// Pages made or grown since the last frame go to the GPU before the text is drawn.
void GlUi::SyncPages(const FontAtlas* atlas, PageTextures& gpu) {
    if (!atlas) return;
    const std::vector<FontAtlas::Page>& pages = atlas->Pages();
    // Pages have one byte a texel, so their rows need not be a multiple of four bytes. With the
    // default alignment of 4, a page 65 wide would be read as if its rows were 68 bytes long.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < pages.size(); ++i) {
        const FontAtlas::Page& page = pages[i];
        // The atlas only appends pages, so an index without a texture is exactly the next one to
        // create.
        if (i == gpu.textures.size()) {
            GLuint tex = 0;
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, page.width, page.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                         page.coverage.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gpu.textures.push_back(tex);
            gpu.versions.push_back(page.version);
        } else if (gpu.versions[i] != page.version) {
            glBindTexture(GL_TEXTURE_2D, gpu.textures[i]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, page.width, page.height, GL_RED, GL_UNSIGNED_BYTE,
                            page.coverage.data());
            gpu.versions[i] = page.version;
        }
    }
}

GLuint GlUi::PageTexture(const FontAtlas* atlas, int page) const {
    const PageTextures& gpu = atlas == _bold.get() && atlas != _regular.get() ? _boldPages : _regularPages;
    const auto i = static_cast<size_t>(page);
    // The index is checked against the uploaded textures, and one out of range, including a
    // negative page turned huge by the cast, gets the white texel.
    return i < gpu.textures.size() ? gpu.textures[i] : _white;
}
