// The desktop's window GL: an OpenGL 3.3 core context (entry points through libepoxy), shaders
// as written, and the debug panel in Dear ImGui (F1).
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <type_traits>
#include <variant>

#include "platform/render/debug_panel.h"
#include "platform/render/gl/gl_target.h"

namespace {

// Draws one option as a button, a read-only label or an edit field, depending on what it offers.
// The value is fetched anew on each call and the widget edits that local copy; set runs only when
// the widget reports a change, so text half typed does not reach the game.
void DrawDebugOption(const DebugOption& option) {
    // ImGui derives a widget's identity from its label and the ID stack. The option's address
    // keeps two options with the same name apart, and it must stay the same between frames for an
    // edit in progress to survive.
    ImGui::PushID(&option);
    if (option.IsAction()) {
        if (ImGui::Button(option.displayName.c_str())) option.action();
    } else if (option.get) {
        DebugValue value = option.get();
        const char* label = option.displayName.c_str();
        if (!option.IsEditable()) {
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // if constexpr compiles only the branch that fits the type, so each printf
                    // format meets the argument it expects.
                    if constexpr (std::is_same_v<T, std::string>)
                        ImGui::LabelText(label, "%s", v.c_str());
                    else if constexpr (std::is_same_v<T, bool>)
                        ImGui::LabelText(label, "%s", v ? "true" : "false");
                    else if constexpr (std::is_same_v<T, int>)
                        ImGui::LabelText(label, "%d", v);
                    else
                        ImGui::LabelText(label, "%.3f", static_cast<double>(v));
                },
                value);
        } else if (auto* i = std::get_if<int>(&value)) {
            // The buttons step by 1, or by 10 with Ctrl held; a typed number counts once Enter is
            // pressed.
            if (ImGui::InputInt(label, i, 1, 10, ImGuiInputTextFlags_EnterReturnsTrue)) option.set(*i);
        } else if (auto* f = std::get_if<float>(&value)) {
            if (ImGui::InputFloat(label, f, 0, 0, "%.3f", ImGuiInputTextFlags_EnterReturnsTrue))
                option.set(*f);
        } else if (auto* b = std::get_if<bool>(&value)) {
            if (ImGui::Checkbox(label, b)) option.set(*b);
        } else if (auto* s = std::get_if<std::string>(&value)) {
            if (ImGui::InputText(label, s, ImGuiInputTextFlags_EnterReturnsTrue)) option.set(*s);
        }
    }
    ImGui::PopID();
}

void DrawDebugPanel() {
    // Applied only the first time the window appears, so it can be moved and resized during a run.
    // StartPanel turns the settings file off, so each run starts from this place again.
    ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({360, 420}, ImGuiCond_FirstUseEver);
    bool open = true;
    // Begin returns false while the window is collapsed, which skips the options. End is required
    // either way, so it stays outside the block.
    if (ImGui::Begin("Debug options (F1)", &open)) {
        for (const DebugCategory& category : DebugPanel::Categories())
            if (ImGui::CollapsingHeader(category.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
                for (const DebugOption* option : category.options) DrawDebugOption(*option);
    }
    ImGui::End();
    // ImGui clears open when the close button is clicked; the panel's own visibility has to follow
    // or the window would be back next frame.
    if (!open) DebugPanel::SetVisible(false);
}

}  // namespace

void GlTarget::SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

const char* GlTarget::ContextName() { return "OpenGL 3.3 core"; }

// epoxy reports the version as ten times the major number plus the minor, so 3.3 is 33 and 3.2, at
// 32, is refused.
std::string GlTarget::CheckContext() { return epoxy_gl_version() < 33 ? "OpenGL 3.3 is not available" : ""; }

std::string GlTarget::ShaderSource(const char* desktopSource) { return desktopSource; }

// The ImGui context comes first, since the settings and both backends are stored in it. The GL
// backend puts the version line at the head of its own shaders, so it has to suit the 3.3 core
// context.
void GlTarget::StartPanel(SDL_Window* window, SDL_GLContext context) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini beside the player
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
}

// The reverse of StartPanel: the backends are shut down while the ImGui context that holds their
// data still exists.
void GlTarget::StopPanel() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

// ImGui settles these flags mainly in NewFrame, so they describe the panel as last drawn, not the
// effect of this one event.
GlTarget::PanelCapture GlTarget::PanelEvent(const SDL_Event& event) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    return {.mouse = ImGui::GetIO().WantCaptureMouse, .keys = ImGui::GetIO().WantCaptureKeyboard};
}

// Both backends hand over their state, such as window size, time and input, before ImGui::NewFrame
// uses it. Render then closes the frame, and only after that is the draw data ready.
void GlTarget::DrawPanel() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    DrawDebugPanel();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}
