// Pieces the OpenGL backend's passes share: shader programs, render targets, RGBA textures and
// the sprite texture cache. Needs a current GL context.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/render/gl/gl_api.h"
#include "platform/ui/ui.h"

// Shaders are written once, in GLSL 3.30 core; the target's dialect replaces the version line
// (gl_target.h). Throws RenderError naming the shader's complaint.
GLuint LinkProgram(const char* vertex, const char* fragment);
GLuint UploadRgba(int width, int height, const uint8_t* pixels);

// A colour texture and a depth buffer, or with `samples` > 1 multisampled renderbuffers that
// are resolved into a plain target. Ensure reports false when the driver refuses the format.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = 0;

    bool Ensure(int w, int h, bool withDepth, int wantSamples = 0);
    void Free();
};

// Sprite textures by file; a file that cannot be read is logged once and drawn as white.
class SpriteTextures {
public:
    ~SpriteTextures();
    GLuint Get(const Sprite& sprite);

private:
    std::map<std::string, GLuint, std::less<>> _textures;
    std::set<std::string, std::less<>> _missing;
};
