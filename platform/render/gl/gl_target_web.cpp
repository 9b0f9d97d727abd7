// The browser's window GL: an OpenGL ES 3.0 context, which emscripten gives as WebGL 2 on the
// page's canvas; shaders in GLSL ES 3.00. The debug panel is a desktop tool and is not drawn here.
#include <SDL.h>
#include <string_view>

#include "platform/render/gl/gl_target.h"

void GlTarget::SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
}

const char* GlTarget::ContextName() { return "OpenGL ES 3.0 (WebGL 2)"; }

std::string GlTarget::CheckContext() { return {}; }

// ES has no default precision for floats and shadow samplers in fragment shaders.
std::string GlTarget::ShaderSource(const char* desktopSource) {
    constexpr std::string_view kDesktop = "#version 330 core";
    std::string_view source = desktopSource;
    if (source.substr(0, kDesktop.size()) == kDesktop) source.remove_prefix(kDesktop.size());
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;" +
           std::string(source);
}

void GlTarget::StartPanel(SDL_Window*, SDL_GLContext) {}
void GlTarget::StopPanel() {}
GlTarget::PanelCapture GlTarget::PanelEvent(const SDL_Event&) { return {}; }
void GlTarget::DrawPanel() {}
