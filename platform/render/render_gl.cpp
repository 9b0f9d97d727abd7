// The window backend: an SDL2 window with the target's GL context (gl/gl_target.h: OpenGL 3.3
// core on the desktop, OpenGL ES 3.0 on WebGL 2 in the browser). The scene is drawn (4x
// multisampled where the driver offers it) into an offscreen target at the render resolution,
// upscaled into a window-sized target where the debug panel goes on top, then shown. The passes
// live in gl/.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/device/input.h"
#include "platform/device/screen.h"
#include "platform/render/debug_panel.h"
#include "platform/render/font_atlas.h"
#include "platform/render/gl/gl_common.h"
#include "platform/render/gl/gl_target.h"
#include "platform/render/gl/gl_ui.h"
#include "platform/render/gl/gl_world.h"
#include "platform/render/png.h"
#include "platform/render/render_backend.h"
#include "platform/ui/event_system.h"

namespace {

// The DejaVu faces shipped in the assets (fonts/, their licence beside them): the default fonts,
// and the fallback when a configured one fails.
constexpr const char* kDefaultFont = "fonts/DejaVuSans.ttf";
constexpr const char* kDefaultBoldFont = "fonts/DejaVuSans-Bold.ttf";
// The window's own icon, for where the desktop's icon theme does not name it (a run from the
// build tree, a window manager that reads only the window's).
constexpr const char* kWindowIcon = "icons/ragdoll-blast-64.png";

// Letters are mapped by their distance from SDLK_a, so 'd' becomes KeyCode::A + 3; this holds as
// long as KeyCode keeps A to Z in unbroken alphabetical order. A key with no case below gives
// None, which Handle drops without queuing.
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

class GlBackend final : public RenderBackend {
public:
    explicit GlBackend(const RenderDefinition& d) {
        OpenWindow(d);
        try {
            _sprites = std::make_unique<SpriteTextures>();
            _world = std::make_unique<GlWorld>(std::max(0, Settings::GetInt("render.shadowMapSize", 1024)));
            _ui = std::make_unique<GlUi>(
                LoadFont(d.fontPath, "render.font", kDefaultFont, "render.fallbackFont"),
                LoadFont(d.boldFontPath, "render.boldFont", kDefaultBoldFont, "render.fallbackBoldFont"));
        } catch (const RenderError& e) {
            Fail(e.what());
        }
        _samples = std::max(0, Settings::GetInt("render.msaa", 4));
        GlTarget::StartPanel(_window, _context);
        const Vector2 drawable = DrawableSize();
        Screen::SetResolution(static_cast<int>(drawable.x), static_cast<int>(drawable.y),
                              Screen::FullScreen());
    }

    ~GlBackend() override {
        GlTarget::StopPanel();
        FreeGl();
        SDL_GL_DeleteContext(_context);
        SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    Vector2 WindowSize() const override { return DrawableSize(); }
    size_t DrawCalls() const override { return _drawCalls; }
    size_t WorldDrawCalls() const override { return _worldDrawCalls; }

    void PollEvents() override {
        ApplyCursor();
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
    }

    // Into the multisampled target when the driver has one, resolved into the scene target.
    void Draw(const RenderFrame& frame) override {
        ApplyVSync();
        _scene.Ensure(frame.width, frame.height, true);
        GLuint target = _scene.fbo;
        // Zero or one sample means drawing straight into _scene. A failed Ensure sets _samples to
        // 0, so later frames do not ask for the multisampled target again.
        if (_samples > 1) {
            if (_msaa.Ensure(frame.width, frame.height, true, _samples)) {
                target = _msaa.fbo;
            } else {
                _samples = 0;  // the driver has none: single samples, quietly
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, frame.width, frame.height);
        glClearColor(0, 0, 0, 1);
        // glClear leaves the depth buffer untouched while depth writes are masked off, so the mask
        // is opened first in case an earlier pass left it closed.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        _drawCalls = _ui->DrawSky(frame);
        // Without a camera the frame still gets its sky and UI; just the world pass is left out.
        if (frame.hasCamera) _drawCalls += _world->Draw(frame, target, frame.width, frame.height, *_sprites);
        // Taken between the world and UI passes, so this count includes the sky's draw calls as
        // well as the world's.
        _worldDrawCalls = _drawCalls;
        _drawCalls += _ui->DrawUi(frame, *_sprites);
        // Resolves the samples into _scene. Both rectangles have the same size because a
        // multisampled blit cannot scale, which is why the upscaling waits for Present. Depth is
        // not copied, as nothing after this step tests against it.
        if (target != _scene.fbo) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _scene.fbo);
            glBlitFramebuffer(0, 0, frame.width, frame.height, 0, 0, frame.width, frame.height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        Present(frame);
    }

    // Copies the last presented picture, so it has the window's pixel size rather than the render
    // resolution and includes the debug panel if that was showing. Returns false, leaving out
    // untouched, until the first Draw has created _present.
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
        // With a height of 3, image row 0 is copied from GL row 2, row 1 from row 1 and row 2 from
        // row 0.
        for (int y = 0; y < out.height; ++y)
            std::copy_n(&rows[static_cast<size_t>(out.height - 1 - y) * stride], stride,
                        &out.rgba[static_cast<size_t>(y) * stride]);
        // Alpha is every fourth byte starting at 3. It is set to opaque because blending may have
        // left other values there, which would make a saved picture see-through.
        for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
        return true;
    }

private:
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    // GL objects, freed before the context goes.
    std::unique_ptr<SpriteTextures> _sprites;
    std::unique_ptr<GlWorld> _world;
    std::unique_ptr<GlUi> _ui;
    Target _msaa, _scene, _present;
    int _samples = 0;
    size_t _drawCalls = 0, _worldDrawCalls = 0;
    // Holds the interval last asked for. It starts at a value unlike a normal interval, so the
    // first ApplyVSync passes the setting on to SDL.
    int _swapInterval = -100;
    // Remembers that this window caused the pause. Restoring a maximised window also sends
    // RESTORED, and without this flag that would unpause an engine paused for another reason.
    bool _minimised = false;
    // Who holds the UI's one pointer; the owner's release is the only one that ends the press.
    enum class PointerOwner { None, Mouse, Finger };
    PointerOwner _pointerOwner = PointerOwner::None;
    // The touch device and finger that hold the pointer; they mean something only while the owner
    // is Finger. Both are compared, since a finger id is read together with its device.
    SDL_TouchID _touch = 0;
    SDL_FingerID _finger = 0;
    Vector2 _lastPointer{0, 0};  // the last sample queued, in screen pixels
    // The state last given to SDL, so ApplyCursor calls SDL only when the wish changes.
    bool _cursorShown = true;

    // Shared by the destructor and Fail, so it has to cope with a half-built backend: members not
    // yet created are null, and resetting those does nothing. The context must still be current.
    void FreeGl() {
        _ui.reset();
        _world.reset();
        _sprites.reset();
        _msaa.Free();
        _scene.Free();
        _present.Free();
    }

    // The font the definition or the setting names; one that cannot be loaded is logged and
    // replaced by the fallback.
    static std::unique_ptr<FontAtlas> LoadFont(const std::string& path, const char* setting,
                                               const char* shipped, const char* fallbackSetting) {
        const std::string bundled = (Resources::AssetsRoot() / shipped).string();
        const std::string wanted = !path.empty() ? path : Settings::GetString(setting, bundled);
        return FontAtlas::LoadOrFallback(wanted, Settings::GetString(fallbackSetting, bundled));
    }

    // ---- Set-up ---------------------------------------------------------------------------

    void OpenWindow(const RenderDefinition& d) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw RenderError(std::string("SDL video: ") + SDL_GetError());
        CheckDriverShows();
        GlTarget::SetContextAttributes();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        const int w = d.windowWidth > 0 ? d.windowWidth : Settings::GetInt("screen.width", 540);
        const int h = d.windowHeight > 0 ? d.windowHeight : Settings::GetInt("screen.height", 960);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        flags |= d.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
        _window =
            SDL_CreateWindow(d.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!_window) Fail(std::string("cannot open a window: ") + SDL_GetError());
        SetWindowIcon();
        _context = SDL_GL_CreateContext(_window);
        if (!_context)
            Fail(std::string("cannot make an ") + GlTarget::ContextName() + " context: " + SDL_GetError());
        SDL_GL_MakeCurrent(_window, _context);
        if (std::string why = GlTarget::CheckContext(); !why.empty()) Fail(why);
    }

    // SDL falls back to a driver that shows nothing (offscreen) when the display it was given
    // does not answer: a window run nobody could see. Unless SDL_VIDEODRIVER asked for a driver,
    // the one chosen must be a display's (or the browser page's canvas).
    static void CheckDriverShows() {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (asked && *asked) return;
        const std::string_view chosen = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (chosen == "x11" || chosen == "wayland" || chosen == "emscripten") return;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) display = std::getenv("WAYLAND_DISPLAY");
        throw RenderError(std::string("cannot open display ") +
                          (display && *display ? display : "(none set)"));
    }

    void SetWindowIcon() {
        const std::filesystem::path path = Resources::AssetsRoot() / kWindowIcon;
        if (!std::filesystem::is_regular_file(path)) {
            Log::Warning("no window icon at " + path.string());
            return;
        }
        std::optional<PixelImage> icon = ReadPng(path.string());
        if (!icon) return;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            icon->rgba.data(), icon->width, icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface) return;
        SDL_SetWindowIcon(_window, surface);  // copies the pixels
        SDL_FreeSurface(surface);
    }

    // Releases whatever exists so far and throws. GL objects go only if a context was made, since
    // deleting them needs one. The message is passed in already built, so the clean-up calls
    // cannot overwrite the SDL error text.
    [[noreturn]] void Fail(const std::string& why) {
        if (_context) FreeGl();
        if (_context) SDL_GL_DeleteContext(_context);
        if (_window) SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw RenderError(why);
    }

    // The size in pixels, for framebuffers and viewports. It is at least 1 by 1, so a window
    // reporting zero gives neither an empty target nor a division by zero in Resized.
    Vector2 DrawableSize() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(_window, &w, &h);
        return {static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))};
    }

    // The size in points, the unit of SDL's mouse positions. On a high-density display a window
    // 540 points wide may have 1080 pixels, so this must not be swapped with DrawableSize.
    Vector2 WindowPoints() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(_window, &w, &h);
        return {static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))};
    }

    void ApplyVSync() {
        const int wanted = Screen::VSyncCount();
        if (wanted == _swapInterval) return;
        // The wish is stored, not what the driver accepted, so a refused interval is not tried
        // again each frame.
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
        const GlTarget::PanelCapture capture =
            DebugPanel::IsVisible() ? GlTarget::PanelEvent(e) : GlTarget::PanelCapture{};
        const bool panelHasMouse = capture.mouse, panelHasKeys = capture.keys;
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
        // If finger A is down and B lands, B is ignored. When A lifts the pointer becomes free,
        // but B's motion still does nothing: ownership starts with a new down, never with a move.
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
        // Kept for ReleasePointer, because a focus-loss event brings no position of its own.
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
        // Once the owner is None, a button or finger release arriving later fails the owner test
        // in its handler, so the UI gets one Up per press.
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
                // The release is queued before the engine hears of the lost focus, while the press
                // is still known here.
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
        // _present still has the size of the last shown frame, so the render width divided by its
        // width is the fraction to keep. Rendering 540 wide in a 1080 window gives 0.5; widening
        // the window to 1600 then gives 800. Height uses the same factor, so the picture takes on
        // the new window's shape. Before the first frame the new width stands in for the old.
        const Vector2 drawable = DrawableSize();
        const float previous = _present.width > 0 ? static_cast<float>(_present.width) : drawable.x;
        const float scale = static_cast<float>(Screen::Width()) / previous;
        Screen::SetResolution(std::max(1, static_cast<int>(std::lround(drawable.x * scale))),
                              std::max(1, static_cast<int>(std::lround(drawable.y * scale))),
                              Screen::FullScreen());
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
        if (DebugPanel::IsVisible()) GlTarget::DrawPanel();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _present.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        SDL_GL_SwapWindow(_window);
    }
};

}  // namespace

// The constructor throws RenderError if the window, context or GL objects cannot be made, so a
// returned backend is ready for Draw.
std::unique_ptr<RenderBackend> MakeGlBackend(const RenderDefinition& definition) {
    return std::make_unique<GlBackend>(definition);
}
