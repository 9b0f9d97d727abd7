// The window backend: an SDL2 window with an OpenGL 3.3 core context (entry points through
// libepoxy). The scene is drawn into an offscreen target at the render resolution, upscaled
// into a window-sized target where the debug panel (Dear ImGui) goes on top, then shown.
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/device/input.h"
#include "platform/device/screen.h"
#include "platform/render/debug_panel.h"
#include "platform/render/font_atlas.h"
#include "platform/render/render_backend.h"
#include "platform/render/text_layout.h"
#include "platform/ui/event_system.h"

namespace {

// The bundled DejaVu faces: the default fonts, and the fallback when a configured one fails.
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDefaultBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// ---- Shaders --------------------------------------------------------------------------------

constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
void main() {
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
})";
constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 oColor;
void main() {
    float diffuse = max(dot(normalize(vNormal), -uLightDirection), 0.0);
    oColor = vec4(uColor.rgb * (uAmbient + uLightColor * diffuse), uColor.a);
})";

// World-space triangles with a colour; mode 1 fades a blob out from the centre (uv -1..1).
constexpr const char* kWorldVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
})";
constexpr const char* kWorldFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform int uMode;
out vec4 oColor;
void main() {
    float a = vColor.a;
    if (uMode == 1) a *= 1.0 - smoothstep(0.2, 1.0, length(vUv));
    oColor = vec4(vColor.rgb, a);
})";

// Screen pixels (origin bottom left). Mode 0 solid, 1 sprite texture, 2 font coverage; 3 is
// the sky: a vertical gradient over the whole target.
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

GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024];
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        throw RenderError(std::string("shader does not compile: ") + info);
    }
    return shader;
}

GLuint Link(const char* vertex, const char* fragment) {
    GLuint v = Compile(GL_VERTEX_SHADER, vertex), f = Compile(GL_FRAGMENT_SHADER, fragment);
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) throw RenderError("shader program does not link");
    return program;
}

struct Vertex2 {
    Vector2 position;
    Vector2 uv;
    Color color;
};
struct Vertex3 {
    Vector3 position;
    Vector2 uv;
    Color color;
};

// A colour target and, for the scene, a depth buffer.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;

    void Ensure(int w, int h, bool withDepth) {
        if (fbo && w == width && h == height) return;
        Free();
        width = w, height = h;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw RenderError("offscreen target is incomplete");
    }
    void Free() {
        if (depth) glDeleteRenderbuffers(1, &depth);
        if (color) glDeleteTextures(1, &color);
        if (fbo) glDeleteFramebuffers(1, &fbo);
        fbo = color = depth = 0;
    }
};

struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

KeyCode KeyFromSdl(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        default:
            return KeyCode::None;
    }
}

void DrawDebugOption(const DebugOption& option) {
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
    ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({360, 420}, ImGuiCond_FirstUseEver);
    bool open = true;
    if (ImGui::Begin("Debug options (F1)", &open)) {
        for (const DebugCategory& category : DebugPanel::Categories())
            if (ImGui::CollapsingHeader(category.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
                for (const DebugOption* option : category.options) DrawDebugOption(*option);
    }
    ImGui::End();
    if (!open) DebugPanel::SetVisible(false);
}

class GlBackend final : public RenderBackend {
public:
    explicit GlBackend(const RenderDefinition& d) {
        OpenWindow(d);
        LoadFonts(d);
        CreatePrograms();
        StartImGui();
        const Vector2 drawable = DrawableSize();
        Screen::SetResolution(static_cast<int>(drawable.x), static_cast<int>(drawable.y),
                              Screen::FullScreen());
    }

    ~GlBackend() override {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        for (auto& [key, m] : _meshes) FreeMesh(m);
        for (auto& [path, tex] : _sprites) glDeleteTextures(1, &tex);
        _regularPages.Free();
        _boldPages.Free();
        glDeleteTextures(1, &_whiteTexture);
        _scene.Free();
        _present.Free();
        glDeleteBuffers(1, &_streamVbo);
        glDeleteVertexArrays(1, &_vao2);
        glDeleteVertexArrays(1, &_vao3);
        glDeleteProgram(_meshProgram);
        glDeleteProgram(_worldProgram);
        glDeleteProgram(_uiProgram);
        SDL_GL_DeleteContext(_context);
        SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    Vector2 WindowSize() const override { return DrawableSize(); }

    void PollEvents() override {
        ApplyCursor();
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
    }

    void Draw(const RenderFrame& frame) override {
        ApplyVSync();
        _scene.Ensure(frame.width, frame.height, true);
        glBindFramebuffer(GL_FRAMEBUFFER, _scene.fbo);
        glViewport(0, 0, frame.width, frame.height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawSky(frame);
        if (frame.hasCamera) DrawWorld(frame);
        DrawUi(frame);
        Present(frame);
    }

    bool ReadFrame(PixelImage& out) const override {
        if (!_present.fbo) return false;
        out.width = _present.width;
        out.height = _present.height;
        out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _present.fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<uint8_t> rows(out.rgba.size());
        glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        // GL rows run bottom up; images run top down.
        const size_t stride = static_cast<size_t>(out.width) * 4;
        for (int y = 0; y < out.height; ++y)
            std::copy_n(&rows[static_cast<size_t>(out.height - 1 - y) * stride], stride,
                        &out.rgba[static_cast<size_t>(y) * stride]);
        for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
        return true;
    }

private:
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    GLuint _meshProgram = 0, _worldProgram = 0, _uiProgram = 0;
    GLuint _vao2 = 0, _vao3 = 0, _streamVbo = 0;
    GLuint _whiteTexture = 0;
    std::unique_ptr<FontAtlas> _regular, _bold;
    // One texture per atlas page, re-sent when the page has new glyphs.
    struct PageTextures {
        std::vector<GLuint> textures;
        std::vector<uint64_t> versions;
        void Free() {
            if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
            textures.clear();
            versions.clear();
        }
    };
    PageTextures _regularPages, _boldPages;
    TextLayout _textLayout;
    Target _scene, _present;
    std::unordered_map<const Mesh*, GpuMesh> _meshes;
    std::map<std::string, GLuint> _sprites;
    std::set<std::string> _missingSprites;
    int _swapInterval = -100;
    int64_t _framesSincePrune = 0;
    bool _minimised = false;
    // Who holds the UI's one pointer; the owner's release is the only one that ends the press.
    enum class PointerOwner { None, Mouse, Finger };
    PointerOwner _pointerOwner = PointerOwner::None;
    SDL_TouchID _touch = 0;
    SDL_FingerID _finger = 0;
    Vector2 _lastPointer{0, 0};  // the last sample queued, in screen pixels
    bool _cursorShown = true;

    // ---- Set-up ---------------------------------------------------------------------------

    void OpenWindow(const RenderDefinition& d) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw RenderError(std::string("SDL video: ") + SDL_GetError());
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        const int w = d.windowWidth > 0 ? d.windowWidth : Settings::GetInt("screen.width", 540);
        const int h = d.windowHeight > 0 ? d.windowHeight : Settings::GetInt("screen.height", 960);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        flags |= d.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
        _window =
            SDL_CreateWindow(d.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!_window) Fail(std::string("cannot open a window: ") + SDL_GetError());
        _context = SDL_GL_CreateContext(_window);
        if (!_context) Fail(std::string("cannot make an OpenGL 3.3 core context: ") + SDL_GetError());
        SDL_GL_MakeCurrent(_window, _context);
        if (epoxy_gl_version() < 33) Fail("OpenGL 3.3 is not available");
    }

    [[noreturn]] void Fail(const std::string& why) {
        if (_context) SDL_GL_DeleteContext(_context);
        if (_window) SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw RenderError(why);
    }

    void LoadFonts(const RenderDefinition& d) {
        const std::string regular =
            !d.fontPath.empty() ? d.fontPath : Settings::GetString("render.font", kDefaultFont);
        const std::string bold = !d.boldFontPath.empty()
                                     ? d.boldFontPath
                                     : Settings::GetString("render.boldFont", kDefaultBoldFont);
        _regular =
            FontAtlas::LoadOrFallback(regular, Settings::GetString("render.fallbackFont", kDefaultFont));
        _bold =
            FontAtlas::LoadOrFallback(bold, Settings::GetString("render.fallbackBoldFont", kDefaultBoldFont));
        const uint8_t white[4] = {255, 255, 255, 255};
        _whiteTexture = UploadRgba(1, 1, white);
    }

    // Pages made or grown since the last frame go to the GPU before the text is drawn.
    static void SyncPages(const FontAtlas* atlas, PageTextures& gpu) {
        if (!atlas) return;
        const std::vector<FontAtlas::Page>& pages = atlas->Pages();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (size_t i = 0; i < pages.size(); ++i) {
            const FontAtlas::Page& page = pages[i];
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

    GLuint PageTexture(const FontAtlas* atlas, int page) const {
        const PageTextures& gpu =
            atlas == _bold.get() && atlas != _regular.get() ? _boldPages : _regularPages;
        const auto i = static_cast<size_t>(page);
        return i < gpu.textures.size() ? gpu.textures[i] : _whiteTexture;
    }

    static GLuint UploadRgba(int w, int h, const uint8_t* pixels) {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return tex;
    }

    void CreatePrograms() {
        _meshProgram = Link(kMeshVertex, kMeshFragment);
        _worldProgram = Link(kWorldVertex, kWorldFragment);
        _uiProgram = Link(kUiVertex, kUiFragment);
        glGenBuffers(1, &_streamVbo);
        glBindBuffer(GL_ARRAY_BUFFER, _streamVbo);
        glGenVertexArrays(1, &_vao2);
        glBindVertexArray(_vao2);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2),
                              reinterpret_cast<void*>(offsetof(Vertex2, position)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2),
                              reinterpret_cast<void*>(offsetof(Vertex2, uv)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex2),
                              reinterpret_cast<void*>(offsetof(Vertex2, color)));
        glGenVertexArrays(1, &_vao3);
        glBindVertexArray(_vao3);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3),
                              reinterpret_cast<void*>(offsetof(Vertex3, position)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex3),
                              reinterpret_cast<void*>(offsetof(Vertex3, uv)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex3),
                              reinterpret_cast<void*>(offsetof(Vertex3, color)));
        glBindVertexArray(0);
    }

    void StartImGui() {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini beside the player
        ImGui::StyleColorsDark();
        ImGui_ImplSDL2_InitForOpenGL(_window, _context);
        ImGui_ImplOpenGL3_Init("#version 330 core");
    }

    Vector2 DrawableSize() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(_window, &w, &h);
        return {static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))};
    }

    Vector2 WindowPoints() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(_window, &w, &h);
        return {static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))};
    }

    void ApplyVSync() {
        const int wanted = Screen::VSyncCount();
        if (wanted == _swapInterval) return;
        _swapInterval = wanted;
        // Intervals above 1 are not offered everywhere; 1 is the next best.
        if (SDL_GL_SetSwapInterval(wanted) != 0 && wanted > 1) SDL_GL_SetSwapInterval(1);
    }

    // ---- Input ----------------------------------------------------------------------------

    Vector2 ToScreen(float x, float y) const {
        return WindowToScreenPoint(
            {x, y}, WindowPoints(),
            {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())});
    }

    void Handle(const SDL_Event& e) {
        const bool panel = DebugPanel::IsVisible();
        if (panel) ImGui_ImplSDL2_ProcessEvent(&e);
        const bool panelHasMouse = panel && ImGui::GetIO().WantCaptureMouse;
        const bool panelHasKeys = panel && ImGui::GetIO().WantCaptureKeyboard;
        switch (e.type) {
            case SDL_QUIT:
                Engine::Current().Quit();
                break;
            case SDL_WINDOWEVENT:
                HandleWindow(e.window);
                break;
            // Mouse events SDL makes from touches are dropped: the finger events carry the touch.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
                    !panelHasMouse && _pointerOwner == PointerOwner::None) {
                    _pointerOwner = PointerOwner::Mouse;
                    QueuePointer(PointerPhase::Down, static_cast<float>(e.button.x),
                                 static_cast<float>(e.button.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // A release always reaches the game, so a press never stays stuck under the panel.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
                    _pointerOwner == PointerOwner::Mouse) {
                    _pointerOwner = PointerOwner::None;
                    QueuePointer(PointerPhase::Up, static_cast<float>(e.button.x),
                                 static_cast<float>(e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && !panelHasMouse &&
                    _pointerOwner != PointerOwner::Finger)
                    QueuePointer(PointerPhase::Move, static_cast<float>(e.motion.x),
                                 static_cast<float>(e.motion.y));
                break;
            // Touch events SDL makes from the mouse are dropped: the mouse events carry it.
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                if (e.tfinger.touchId != SDL_MOUSE_TOUCHID) HandleFinger(e.tfinger, e.type);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F1) {
                    if (down) DebugPanel::Toggle();
                    break;
                }
                if (panelHasKeys && down) break;
                if (KeyCode key = KeyFromSdl(e.key.keysym.sym); key != KeyCode::None)
                    Input::QueueKey(key, down);
                break;
            }
            default:
                break;
        }
    }

    // One pointer, as on a phone with multi-touch off: the first finger down owns it until it
    // lifts; other fingers, and the mouse meanwhile, are ignored.
    void HandleFinger(const SDL_TouchFingerEvent& f, Uint32 type) {
        const Vector2 points = WindowPoints();
        const float x = f.x * points.x, y = f.y * points.y;  // SDL gives 0..1 of the window
        if (type == SDL_FINGERDOWN && _pointerOwner == PointerOwner::None) {
            _pointerOwner = PointerOwner::Finger;
            _touch = f.touchId;
            _finger = f.fingerId;
            QueuePointer(PointerPhase::Down, x, y);
        } else if (_pointerOwner == PointerOwner::Finger && f.touchId == _touch && f.fingerId == _finger) {
            if (type == SDL_FINGERMOTION) QueuePointer(PointerPhase::Move, x, y);
            if (type == SDL_FINGERUP) {
                _pointerOwner = PointerOwner::None;
                QueuePointer(PointerPhase::Up, x, y);
            }
        }
    }

    // A window point (points, origin top left) for the event system, which takes its samples in
    // order in the next input stage.
    void QueuePointer(PointerPhase phase, float x, float y) {
        _lastPointer = ToScreen(x, y);
        EventSystem::Current().QueuePointer(phase, _lastPointer);
    }

    // The system cursor follows Input's switch (a fake cursor hides it).
    void ApplyCursor() {
        const bool visible = Input::CursorVisible();
        if (visible == _cursorShown) return;
        _cursorShown = visible;
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    // A window that loses focus keeps no press: its release may go to another window.
    void ReleasePointer() {
        if (_pointerOwner == PointerOwner::None) return;
        _pointerOwner = PointerOwner::None;
        EventSystem::Current().QueuePointerUp(_lastPointer);
    }

    void HandleWindow(const SDL_WindowEvent& w) {
        Engine& engine = Engine::Current();
        switch (w.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                engine.SetFocused(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                ReleasePointer();
                engine.SetFocused(false);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                _minimised = true;
                engine.SetPaused(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                if (_minimised) engine.SetPaused(false);
                _minimised = false;
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                Resized();
                break;
            case SDL_WINDOWEVENT_CLOSE:
                engine.Quit();
                break;
            default:
                break;
        }
    }

    // The render resolution keeps its fraction of the window.
    void Resized() {
        const Vector2 drawable = DrawableSize();
        const float previous = _present.width > 0 ? static_cast<float>(_present.width) : drawable.x;
        const float scale = static_cast<float>(Screen::Width()) / previous;
        Screen::SetResolution(std::max(1, static_cast<int>(std::lround(drawable.x * scale))),
                              std::max(1, static_cast<int>(std::lround(drawable.y * scale))),
                              Screen::FullScreen());
    }

    // ---- Drawing --------------------------------------------------------------------------

    void StreamVertices(const void* data, size_t bytes) {
        glBindBuffer(GL_ARRAY_BUFFER, _streamVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
    }

    void DrawSky(const RenderFrame& frame) {
        const auto w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
        const Vertex2 quad[6] = {{{0, 0}, {}, frame.skyBottom}, {{w, 0}, {}, frame.skyBottom},
                                 {{w, h}, {}, frame.skyTop},    {{0, 0}, {}, frame.skyBottom},
                                 {{w, h}, {}, frame.skyTop},    {{0, h}, {}, frame.skyTop}};
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        UseUi(frame, 0, _whiteTexture);
        StreamVertices(quad, sizeof quad);
        glBindVertexArray(_vao2);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }

    GpuMesh& Upload(const MeshPtr& mesh) {
        GpuMesh& m = _meshes[mesh.get()];
        if (m.vao && m.version == mesh->version && !m.source.expired()) return m;
        FreeMesh(m);
        m.source = mesh;
        m.version = mesh->version;
        std::vector<float> interleaved;
        interleaved.reserve(mesh->positions.size() * 6);
        for (size_t i = 0; i < mesh->positions.size(); ++i) {
            const Vector3& p = mesh->positions[i];
            const Vector3 n = i < mesh->normals.size() ? mesh->normals[i] : Vectors::Up;
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                     interleaved.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)), mesh->indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glBindVertexArray(0);
        m.count = static_cast<GLsizei>(mesh->indices.size());
        return m;
    }

    static void FreeMesh(GpuMesh& m) {
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        m.vao = m.vbo = m.ibo = 0;
    }

    // Meshes nobody holds any more leave the GPU now and then.
    void PruneMeshes() {
        if (++_framesSincePrune < 300) return;
        _framesSincePrune = 0;
        for (auto it = _meshes.begin(); it != _meshes.end();) {
            if (it->second.source.expired()) {
                FreeMesh(it->second);
                it = _meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    void DrawMeshes(const RenderFrame& frame, const Matrix4x4& viewProjection, bool transparent) {
        glUseProgram(_meshProgram);
        glUniformMatrix4fv(glGetUniformLocation(_meshProgram, "uViewProjection"), 1, GL_FALSE,
                           &viewProjection[0][0]);
        glUniform3f(glGetUniformLocation(_meshProgram, "uLightDirection"), frame.lightDirection.x,
                    frame.lightDirection.y, frame.lightDirection.z);
        glUniform3f(glGetUniformLocation(_meshProgram, "uLightColor"), frame.lightColor.r, frame.lightColor.g,
                    frame.lightColor.b);
        glUniform3f(glGetUniformLocation(_meshProgram, "uAmbient"), frame.ambient.r, frame.ambient.g,
                    frame.ambient.b);
        const GLint model = glGetUniformLocation(_meshProgram, "uModel");
        const GLint normal = glGetUniformLocation(_meshProgram, "uNormalMatrix");
        const GLint color = glGetUniformLocation(_meshProgram, "uColor");
        for (const MeshDraw& draw : frame.meshes) {
            if ((draw.queue >= kTransparentQueue) != transparent || draw.mesh->indices.empty()) continue;
            GpuMesh& m = Upload(draw.mesh);
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(draw.model)));
            glUniformMatrix4fv(model, 1, GL_FALSE, &draw.model[0][0]);
            glUniformMatrix3fv(normal, 1, GL_FALSE, &normalMatrix[0][0]);
            glUniform4f(color, draw.color.r, draw.color.g, draw.color.b, draw.color.a);
            glBindVertexArray(m.vao);
            glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
        }
    }

    void DrawWorldTriangles(const std::vector<Vertex3>& vertices, const Matrix4x4& viewProjection, int mode) {
        if (vertices.empty()) return;
        glUseProgram(_worldProgram);
        glUniformMatrix4fv(glGetUniformLocation(_worldProgram, "uViewProjection"), 1, GL_FALSE,
                           &viewProjection[0][0]);
        glUniform1i(glGetUniformLocation(_worldProgram, "uMode"), mode);
        StreamVertices(vertices.data(), vertices.size() * sizeof(Vertex3));
        glBindVertexArray(_vao3);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    }

    void DrawWorld(const RenderFrame& frame) {
        const Matrix4x4 viewProjection = frame.projection * frame.view;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        DrawMeshes(frame, viewProjection, false);

        // Blended passes read depth but do not write it.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        std::vector<Vertex3> vertices;
        for (const ShadowDraw& s : frame.shadows) {
            const Vector3 c = s.center + Vector3{0, 0.01f, 0};
            const Color k{0, 0, 0, s.strength};
            const float r = s.radius;
            const Vertex3 a{c + Vector3{-r, 0, -r}, {-1, -1}, k}, b{c + Vector3{r, 0, -r}, {1, -1}, k},
                d{c + Vector3{r, 0, r}, {1, 1}, k}, e{c + Vector3{-r, 0, r}, {-1, 1}, k};
            vertices.insert(vertices.end(), {a, b, d, a, d, e});
        }
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1, -1);
        DrawWorldTriangles(vertices, viewProjection, 1);
        glDisable(GL_POLYGON_OFFSET_FILL);

        DrawMeshes(frame, viewProjection, true);
        vertices.clear();
        vertices.reserve(frame.effects.size());
        for (const ColorVertex& v : frame.effects) vertices.push_back({v.position, {0, 0}, v.color});
        DrawWorldTriangles(vertices, viewProjection, 0);
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        PruneMeshes();
    }

    void UseUi(const RenderFrame& frame, int mode, GLuint texture) {
        glUseProgram(_uiProgram);
        glUniform2f(glGetUniformLocation(_uiProgram, "uScreen"), static_cast<float>(frame.width),
                    static_cast<float>(frame.height));
        glUniform1i(glGetUniformLocation(_uiProgram, "uMode"), mode);
        glUniform1i(glGetUniformLocation(_uiProgram, "uTexture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
    }

    GLuint SpriteTexture(const Sprite& sprite) {
        if (auto it = _sprites.find(sprite.texturePath); it != _sprites.end()) return it->second;
        if (_missingSprites.contains(sprite.texturePath)) return 0;
        const std::optional<PixelImage> image = ReadPng(sprite.texturePath);
        if (!image) {
            Log::Error("Render: sprite '" + sprite.name + "' has no readable texture " + sprite.texturePath);
            _missingSprites.insert(sprite.texturePath);
            return 0;
        }
        return _sprites[sprite.texturePath] = UploadRgba(image->width, image->height, image->rgba.data());
    }

    // A run of triangles with one texture: a sprite or white (texture set), or a font page
    // (font set), whose texture may only exist once the frame's glyphs are rasterised.
    struct Batch {
        int mode;
        GLuint texture;
        const FontAtlas* font;
        int page;
        size_t first, count;
    };
    std::vector<Vertex2> _uiVertices;
    std::vector<Batch> _uiBatches;

    void AddBatch(int mode, GLuint texture, const FontAtlas* font, int page, size_t first, size_t count) {
        if (count == 0) return;
        Batch* last = _uiBatches.empty() ? nullptr : &_uiBatches.back();
        if (last && last->mode == mode && last->texture == texture && last->font == font &&
            last->page == page && last->first + last->count == first)
            last->count += count;
        else
            _uiBatches.push_back({mode, texture, font, page, first, count});
    }

    void AddImage(const UiDraw& d) {
        GLuint texture = d.sprite ? SpriteTexture(*d.sprite) : 0;
        const size_t first = _uiVertices.size();
        const auto vertex = [&](Vector2 uv) { return Vertex2{d.At(uv), {uv.x, 1 - uv.y}, d.color}; };
        for (size_t i = 1; i + 1 < d.polygon.size(); ++i)
            _uiVertices.insert(_uiVertices.end(),
                               {vertex(d.polygon[0]), vertex(d.polygon[i]), vertex(d.polygon[i + 1])});
        AddBatch(texture ? 1 : 0, texture ? texture : _whiteTexture, nullptr, 0, first,
                 _uiVertices.size() - first);
    }

    // Laid out in the rect's screen pixels with the font sizes scaled to pixels, so glyphs are
    // rasterised at the size they show.
    void AddText(const UiDraw& d) {
        if (!_regular) return;
        const Vector2 size{glm::length(d.axisX), glm::length(d.axisY)};
        if (size.x <= 0 || size.y <= 0) return;
        const TextFonts fonts{_regular.get(), _bold.get()};
        for (const PlacedGlyph& g : _textLayout.Layout(d.runs, size, d.alignment, fonts, d.pixelScale)) {
            const auto at = [&](float x, float y) { return d.At({x / size.x, y / size.y}); };
            const float lift = (g.max.y - g.min.y) * g.slant;
            const Vertex2 a{at(g.min.x, g.min.y), {g.uvMin.x, g.uvMax.y}, g.color};
            const Vertex2 b{at(g.max.x, g.min.y), {g.uvMax.x, g.uvMax.y}, g.color};
            const Vertex2 c{at(g.max.x + lift, g.max.y), {g.uvMax.x, g.uvMin.y}, g.color};
            const Vertex2 e{at(g.min.x + lift, g.max.y), {g.uvMin.x, g.uvMin.y}, g.color};
            const size_t first = _uiVertices.size();
            _uiVertices.insert(_uiVertices.end(), {a, b, c, a, c, e});
            AddBatch(2, 0, g.font, g.page, first, 6);
        }
    }

    void DrawUi(const RenderFrame& frame) {
        _uiVertices.clear();
        _uiBatches.clear();
        for (const UiDraw& d : frame.ui) {
            if (d.kind == UiDraw::Kind::Image)
                AddImage(d);
            else
                AddText(d);
        }
        if (_uiVertices.empty()) return;
        SyncPages(_regular.get(), _regularPages);
        if (_bold.get() != _regular.get()) SyncPages(_bold.get(), _boldPages);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        StreamVertices(_uiVertices.data(), _uiVertices.size() * sizeof(Vertex2));
        glBindVertexArray(_vao2);
        for (const Batch& b : _uiBatches) {
            UseUi(frame, b.mode, b.font ? PageTexture(b.font, b.page) : b.texture);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
        }
        glDisable(GL_BLEND);
    }

    // Upscales the scene into the window-sized target, adds the debug panel, shows it.
    void Present(const RenderFrame& frame) {
        const Vector2 drawable = DrawableSize();
        const int w = static_cast<int>(drawable.x), h = static_cast<int>(drawable.y);
        _present.Ensure(w, h, false);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _present.fbo);
        glBlitFramebuffer(0, 0, frame.width, frame.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, _present.fbo);
        glViewport(0, 0, w, h);
        if (DebugPanel::IsVisible()) {
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            ImGui::NewFrame();
            DrawDebugPanel();
            ImGui::Render();
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _present.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        SDL_GL_SwapWindow(_window);
    }
};

}  // namespace

std::unique_ptr<RenderBackend> MakeGlBackend(const RenderDefinition& definition) {
    return std::make_unique<GlBackend>(definition);
}
