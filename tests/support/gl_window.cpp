/*
 * Gives tests a hidden OpenGL window, reads back what it drew, and feeds it made-up SDL input.
 * Open must succeed before frames are run or read. The Push functions put events in SDL's queue,
 * and Frames polls that queue before each engine step, so pushed input acts in the next frame.
 * Helpers convert between screen coordinates, with y up, and image or window coordinates, with y
 * down.
 */
#include "support/gl_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/device/screen.h"

bool GlWindow::Open(const GlWindowDefinition& definition) {
    // Drops an earlier window first. If creation then fails, there is no render system, and the
    // reason is kept in `_failure`.
    _render.reset();
    // Must come before the render system is made, because SDL picks its video driver when video
    // starts.
    if (definition.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    _engine = &Engine::Current();
    try {
        _render = std::make_unique<RenderSystem>(RenderDefinition{.backend = RenderBackendKind::OpenGL,
                                                                  .windowWidth = definition.width,
                                                                  .windowHeight = definition.height,
                                                                  .hidden = true,
                                                                  .fontPath = definition.fontPath});
    } catch (const RenderError& e) {
        _failure = std::string(definition.offscreen ? "no offscreen OpenGL context: "
                                                    : "no OpenGL context can be made here: ") +
                   e.what();
        return false;
    }
    _failure.clear();
    return true;
}

void GlWindow::Close() { _render.reset(); }

void GlWindow::Frames(int count, double seconds) {
    for (int i = 0; i < count; ++i) {
        _render->PollEvents();
        _engine->Step(seconds);
    }
}

PixelImage GlWindow::Shown() const {
    PixelImage image;
    EXPECT_TRUE(_render->ReadFrame(image));
    return image;
}

PixelImage GlWindow::Screenshot(const std::string& path) const {
    EXPECT_TRUE(_render->SaveScreenshot(path));
    std::optional<PixelImage> image = ReadPng(path);
    EXPECT_TRUE(image);
    return image.value_or(PixelImage{});
}

// Writes nothing unless the environment variable named by `folderVariable` is set.
void KeepFrame(const PixelImage& image, const char* folderVariable, const std::string& name) {
    if (const char* folder = std::getenv(folderVariable))
        WritePng((std::filesystem::path(folder) / (name + ".png")).string(), image);
}

// Scales to the image's size and flips y, as image rows count from the top. With a 1080 x 1920
// screen and a 540 x 960 image, (100, 100) reads column 50, row 909. A y equal to the screen
// height would give row -1.
Color PixelAt(const PixelImage& image, Vector2 screen) {
    const float sx = static_cast<float>(image.width) / static_cast<float>(Screen::Width());
    const float sy = static_cast<float>(image.height) / static_cast<float>(Screen::Height());
    return image.At(static_cast<int>(screen.x * sx), image.height - 1 - static_cast<int>(screen.y * sy));
}

// The largest difference among red, green and blue; alpha is not compared.
float ColorDistance(Color a, Color b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

UiRect ScreenRect(const RectTransform& rect, const UiRect& local) {
    // Two opposite corners are enough for scaled or mirrored rects; min and max put them back in
    // order after a mirroring.
    const Vector3 lo = rect.TransformPoint({local.min, 0}), hi = rect.TransformPoint({local.max, 0});
    return {{std::min(lo.x, hi.x), std::min(lo.y, hi.y)}, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)}};
}

UiRect ScreenRect(const RectTransform& rect) { return ScreenRect(rect, rect.Rect()); }

UiRect ScreenRect(const Graphic& graphic) { return ScreenRect(*graphic.Rect()); }

// Needs a current OpenGL window. The size is in window units, which can differ from pixels on
// high-density displays.
Vector2 WindowPoints() {
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vector2 WindowPointAt(float fx, float fy) {
    const Vector2 points = WindowPoints();
    return {fx * points.x, fy * points.y};
}

// On a 1080 x 1920 screen shown in a 540 x 960 window, (270, 480) becomes the fractions 0.25 and
// 0.75, then (135, 720).
Vector2 WindowPointOf(Vector2 screen) {
    return WindowPointAt(screen.x / static_cast<float>(Screen::Width()),
                         1 - screen.y / static_cast<float>(Screen::Height()));
}

// Any type other than motion is filled in as a left button event.
void PushMouse(Uint32 type, Vector2 windowPoint, Uint32 which) {
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>(windowPoint.x), y = static_cast<int>(windowPoint.y);
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// `fx` and `fy` are fractions of the window, as SDL reports touches, not points.
void PushFinger(Uint32 type, SDL_FingerID finger, float fx, float fy, SDL_TouchID touch) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = fx;
    e.tfinger.y = fy;
    SDL_PushEvent(&e);
}

void PushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

void PushKeyDown(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}
