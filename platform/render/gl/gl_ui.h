// The screen-space passes of the OpenGL backend: the sky gradient, and the UI (sprites drawn
// whole, filled or 9-sliced; text from FreeType atlases with its outline and shadow), batched
// by texture.
#pragma once

#include <memory>
#include <vector>

#include "platform/render/font_atlas.h"
#include "platform/render/gl/gl_api.h"
#include "platform/render/gl/gl_common.h"
#include "platform/render/render_frame.h"
#include "platform/render/text_layout.h"

class GlUi {
public:
    // Takes the fonts; the bold one may be null (bold text then takes the regular face).
    GlUi(std::unique_ptr<FontAtlas> regular, std::unique_ptr<FontAtlas> bold);
    ~GlUi();
    GlUi(const GlUi&) = delete;
    GlUi& operator=(const GlUi&) = delete;

    // Each returns the draw calls made, into the bound framebuffer.
    size_t DrawSky(const RenderFrame& frame);
    size_t DrawUi(const RenderFrame& frame, SpriteTextures& sprites);

private:
    struct Vertex {
        Vector2 position;
        Vector2 uv;
        Color color;
    };
    // A run of triangles with one texture: a sprite or white (texture set), or a font page
    // (font set), whose texture may only exist once the frame's glyphs are rasterised.
    struct Batch {
        int mode;
        GLuint texture;
        const FontAtlas* font;
        int page;
        size_t first, count;
    };
    // One texture per atlas page, re-sent when the page has new glyphs.
    struct PageTextures {
        std::vector<GLuint> textures;
        std::vector<uint64_t> versions;
        void Free();
    };

    std::unique_ptr<FontAtlas> _regular, _bold;
    PageTextures _regularPages, _boldPages;
    TextLayout _textLayout;
    GLuint _program = 0, _vao = 0, _vbo = 0, _white = 0;
    GLint _screen = -1, _mode = -1, _texture = -1;
    std::vector<Vertex> _vertices;
    std::vector<Batch> _batches;
    std::vector<std::pair<const FontAtlas*, int>> _pages;  // of the text being added

    void Use(const RenderFrame& frame, int mode, GLuint texture);
    void AddBatch(int mode, GLuint texture, const FontAtlas* font, int page, size_t first, size_t count);
    void AddImage(const UiDraw& d, SpriteTextures& sprites);
    void AddSliced(const UiDraw& d);
    void AddText(const UiDraw& d);
    static void SyncPages(const FontAtlas* atlas, PageTextures& gpu);
    GLuint PageTexture(const FontAtlas* atlas, int page) const;
};
