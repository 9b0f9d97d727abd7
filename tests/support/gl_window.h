// Tests through the real window: a hidden OpenGL render system (on SDL's offscreen driver when
// no display is wanted), frames stepped while its events are polled, the shown frame read back
// and looked up at screen points, and SDL input pushed as the window would get it.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/render/png.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

struct GlWindowDefinition {
    bool offscreen = false;  // SDL's offscreen video driver: no display needed
    // Window size in points; 0 takes the screen settings' size.
    int width = 0, height = 0;
    std::string fontPath{};
};

class GlWindow {
public:
    // Opens the window on the current engine. False, with Failure() saying why, when no GL
    // context can be made here: the test then skips itself.
    bool Open(const GlWindowDefinition& definition = {});
    void Close();
    const std::string& Failure() const { return _failure; }

    RenderSystem& Render() const { return *_render; }
    RenderSystem* operator->() const { return _render.get(); }

    // `count` frames of `seconds` on the window's engine, each after the window's events.
    void Frames(int count, double seconds);
    // The frame shown last, read back from the window.
    PixelImage Shown() const;
    // The shown frame written as a screenshot to `path` and read back: what a saved shot holds.
    PixelImage Screenshot(const std::string& path) const;

private:
    std::unique_ptr<RenderSystem> _render;
    Engine* _engine = nullptr;
    std::string _failure;
};

// A test through the real window on the manual clock, skipped when no GL context can be made
// here. A fixture that sets up more calls this SetUp first and stops when IsSkipped().
class GlWindowTest : public EngineTest {
protected:
    explicit GlWindowTest(GlWindowDefinition definition = {}) : _definition(std::move(definition)) {}

    GlWindow window;

    void SetUp() override {
        if (!window.Open(_definition)) GTEST_SKIP() << window.Failure();
    }
    void TearDown() override { window.Close(); }

private:
    GlWindowDefinition _definition;
};

// Written to the folder the environment variable names, as `name`.png, when it names one: the
// frames a test looked at, kept to look at.
void KeepFrame(const PixelImage& image, const char* folderVariable, const std::string& name);

// A screen point (render pixels, origin bottom left) as the image pixel there (origin top left).
Color PixelAt(const PixelImage& image, Vector2 screen);
// The largest difference of the three channels.
float ColorDistance(Color a, Color b);
// A rect transform's rect, or a part of it in its own units, in screen pixels.
UiRect ScreenRect(const RectTransform& rect, const UiRect& local);
UiRect ScreenRect(const RectTransform& rect);
UiRect ScreenRect(const Graphic& graphic);

// Pixels of a kind over a screen rect, one a screen pixel.
template <typename Kind>
int CountPixels(const PixelImage& image, const UiRect& screen, Kind kind) {
    int n = 0;
    for (float y = screen.min.y; y < screen.max.y; y += 1)
        for (float x = screen.min.x; x < screen.max.x; x += 1)
            if (kind(PixelAt(image, {x, y}))) ++n;
    return n;
}

// The window's size in points, a fraction of it (origin top left) in points, and a screen
// pixel as the window point over it.
Vector2 WindowPoints();
Vector2 WindowPointAt(float fx, float fy);
Vector2 WindowPointOf(Vector2 screen);

// SDL events, queued for the next poll. The mouse's `which` tells SDL's synthesized events
// apart (SDL_TOUCH_MOUSEID); a finger's place is a fraction of the window.
void PushMouse(Uint32 type, Vector2 windowPoint, Uint32 which = 0);
void PushFinger(Uint32 type, SDL_FingerID finger, float fx, float fy, SDL_TouchID touch = 1);
void PushWindowEvent(Uint8 event);
void PushKeyDown(SDL_Keycode key);
