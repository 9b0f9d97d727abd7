/*
 * Builds the GL objects that the passes use: linked programs, framebuffers and RGBA textures.
 * LinkProgram runs both sources through Compile, which first asks GlTarget for the target's
 * dialect, and either step throws RenderError with the driver's log. Target rebuilds its
 * attachments when its size or sample count changes. SpriteTextures reads a PNG on first use,
 * uploads it with UploadRgba and remembers both successes and failures by path. These calls change
 * GL bindings and do not restore them, so callers bind what they need afterwards.
 */
#include "platform/render/gl/gl_common.h"

#include "platform/core/log.h"
#include "platform/render/gl/gl_target.h"
#include "platform/render/png.h"
#include "platform/render/render.h"

namespace {
GLuint Compile(GLenum type, const char* desktopSource) {
    const std::string text = GlTarget::ShaderSource(desktopSource);
    // Points into text, which has to live until glShaderSource has copied the source.
    const char* source = text.c_str();
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024];
        // The log is cut to the buffer and ends in a null. It must be read before the shader is
        // deleted, because it goes with it.
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        glDeleteShader(shader);
        throw RenderError(std::string("shader does not compile: ") + info);
    }
    return shader;
}
}  // namespace

GLuint LinkProgram(const char* vertex, const char* fragment) {
    GLuint v = Compile(GL_VERTEX_SHADER, vertex), f = Compile(GL_FRAGMENT_SHADER, fragment);
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    // A shader attached to a program is only marked for deletion and goes away with the program,
    // so LinkProgram's caller has just one object to free.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024];
        glGetProgramInfoLog(program, sizeof info, nullptr, info);
        glDeleteProgram(program);
        throw RenderError(std::string("shader program does not link: ") + info);
    }
    return program;
}

GLuint UploadRgba(int w, int h, const uint8_t* pixels) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Rows are read without padding between them. This is context state and remains set for later
    // uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete. SpriteTextures::Get makes mipmaps and then changes this filter, relying on the
    // texture still being bound on return.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

bool Target::Ensure(int w, int h, bool withDepth, int wantSamples) {
    // Cheap to call every frame while nothing changes. This path binds nothing, whereas a rebuild
    // leaves the new framebuffer bound.
    if (fbo && w == width && h == height && wantSamples == samples) return true;
    // Has to run before samples is overwritten: Free uses the old count to tell whether color is a
    // renderbuffer or a texture.
    Free();
    width = w, height = h, samples = wantSamples;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (samples > 1) {
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    } else {
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    }
    if (withDepth) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        // Attachments of a framebuffer must agree in their sample count, so depth follows the
        // colour buffer.
        if (samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    const bool complete =
        glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Freeing sets fbo back to 0, so a refused target is not mistaken for a usable one and the
    // next Ensure tries again.
    if (!complete) Free();
    return complete;
}

void Target::Free() {
    if (depth) glDeleteRenderbuffers(1, &depth);
    // Mirrors the choice in Ensure: above 1 sample color names a renderbuffer, at 0 or 1 a
    // texture. Zeroing the names afterwards makes a second Free harmless.
    if (color) samples > 1 ? glDeleteRenderbuffers(1, &color) : glDeleteTextures(1, &color);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    fbo = color = depth = 0;
    width = height = 0;
}

// Deletes GL textures, so the context they were made in must still be current.
SpriteTextures::~SpriteTextures() {
    for (auto& [path, tex] : _textures) glDeleteTextures(1, &tex);
}

GLuint SpriteTextures::Get(const Sprite& sprite) {
    if (auto it = _textures.find(sprite.texturePath); it != _textures.end()) return it->second;
    // A failed path is not read from disk again, which also keeps the error to one line.
    // GlUi::AddImage takes the 0 as a cue to draw the shape in plain colour.
    if (_missing.contains(sprite.texturePath)) return 0;
    const std::optional<PixelImage> image = ReadPng(sprite.texturePath);
    if (!image) {
        Log::Error("Render: sprite '" + sprite.name + "' has no readable texture " + sprite.texturePath);
        _missing.insert(sprite.texturePath);
        return 0;
    }
    // Mipmaps keep big sprites drawn small (icons, confetti far away) from shimmering.
    const GLuint tex = UploadRgba(image->width, image->height, image->rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    return _textures[sprite.texturePath] = tex;
}
