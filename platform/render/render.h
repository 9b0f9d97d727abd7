// The renderer: draws the current engine's scene in the render stage through one of two
// backends, null (headless: gathers the frame, no window, no GL) or OpenGL 3.3 core in an SDL2
// window. The window backend also maps window input to the engine, takes screenshots and draws
// the debug panel.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/math.h"
#include "platform/render/png.h"
#include "platform/render/render_frame.h"

enum class RenderBackendKind { Null, OpenGL };

// No window or GL context could be made; the message says why.
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RenderDefinition {
    RenderBackendKind backend = RenderBackendKind::Null;
    // Window size in screen points; 0 takes "screen.width" / "screen.height" (540x960).
    int windowWidth = 0, windowHeight = 0;
    std::string title = "Ragdoll Blast";
    bool hidden = false;  // a window nobody sees: screenshots and tests
    // Font files; empty takes "render.font" / "render.boldFont" (DejaVu Sans). One that cannot
    // be loaded is logged and replaced by "render.fallbackFont" / "render.fallbackBoldFont"
    // (the bundled DejaVu Sans faces).
    std::string fontPath{};
    std::string boldFontPath{};
};

struct RenderStats {
    int64_t framesDrawn = 0;
    size_t meshes = 0, meshBatches = 0, shadowCasters = 0, effectTriangles = 0, uiItems = 0;
    // GL calls that drew in the last frame (none headless): all, and the world's part.
    size_t drawCalls = 0, worldDrawCalls = 0;
};

class RenderBackend;

class RenderSystem {
public:
    // Made on the current engine, whose render stage it draws in until destroyed. Throws
    // RenderError when the window backend cannot make its window or context.
    explicit RenderSystem(const RenderDefinition& definition = {});
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The live renderer, or null.
    static RenderSystem* Current() { return s_current; }

    RenderBackendKind Backend() const { return _kind; }
    // Window events become engine input: pointer samples, keys, focus, pause and quit. Call it
    // before each engine frame; the null backend has none.
    void PollEvents();
    // The window's drawable size in pixels; for the null backend, the screen size.
    Vector2 WindowSize() const;

    // The frame drawn last, as the player sees it; false with an error logged when there is
    // none or the backend has no pixels (null).
    bool ReadFrame(PixelImage& out) const;
    bool SaveScreenshot(const std::string& path) const;
    // Saved right after the next frame is drawn.
    void RequestScreenshot(std::string path) { _pendingScreenshot = std::move(path); }

    const RenderFrame& LastFrame() const { return _frame; }
    const RenderStats& Stats() const { return _stats; }

private:
    static inline RenderSystem* s_current = nullptr;
    RenderBackendKind _kind;
    std::unique_ptr<RenderBackend> _backend;
    RenderFrame _frame;
    RenderStats _stats;
    std::string _pendingScreenshot;
    size_t _stage = 0;
    Vector2 _appliedSize{0, 0};

    void Draw();
    void ApplyScreenSize(int width, int height);
};

// A window point (points, origin top left) as a screen pixel of the render resolution
// (origin bottom left): the pointer the UI event system takes. A point outside the window (a
// captured mouse dragged beyond it) is taken at the nearest edge.
Vector2 WindowToScreenPoint(Vector2 windowPoint, Vector2 windowPoints, Vector2 screenPixels);
