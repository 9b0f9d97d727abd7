// What the window's GL differs in by target: the context asked of SDL, the shader dialect and the
// debug panel drawn over the game. The build picks one source: gl_target_desktop.cpp (OpenGL 3.3
// core through libepoxy, the panel in Dear ImGui) or gl_target_web.cpp (OpenGL ES 3.0 on the
// page's WebGL 2 canvas; no panel).
#pragma once

#include <string>

// SDL's own declarations, so the header needs no SDL on the include path.
struct SDL_Window;
union SDL_Event;
using SDL_GLContext = void*;

namespace GlTarget {

// Before the window is made: the GL version and profile SDL asks for.
void SetContextAttributes();
// For messages: "OpenGL 3.3 core", "OpenGL ES 3.0 (WebGL 2)".
const char* ContextName();
// With the context current: empty when it serves, else why not.
std::string CheckContext();
// A GLSL 3.30 core source in the target's dialect (its version line, and precision where the
// dialect wants one).
std::string ShaderSource(const char* desktopSource);

// The debug panel: started with the window, fed its events while shown, drawn into the bound
// framebuffer after the game.
struct PanelCapture {
    bool mouse = false, keys = false;  // the panel takes this event's pointer or keys
};
void StartPanel(SDL_Window* window, SDL_GLContext context);
void StopPanel();
PanelCapture PanelEvent(const SDL_Event& event);
void DrawPanel();

}  // namespace GlTarget
