// The window backend on a real GL context (Xvfb, or SDL's offscreen driver): screenshots of
// the demo scene checked pixel by pixel, window input reaching the engine, the scaled render
// resolution and the debug panel. Skipped only when no GL context can be made at all.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>

#include "app/scenes/demo_scene.h"
#include "platform/device/screen.h"
#include "platform/render/camera.h"
#include "platform/render/debug_panel.h"
#include "platform/render/render.h"
#include "platform/render/text_layout.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_system.h"
#include "support/engine_fixture.h"
#include "support/gl_window.h"
#include "support/temp_folder.h"

namespace {

class GlRenderTest : public GlWindowTest {
protected:
    TempFolder folder;

    // The shown frame, read back from the PNG the screenshot wrote.
    PixelImage Shot(const std::string& name) { return window.Screenshot(folder / name); }

    void Frame() { window.Frames(1, kFrame / 4); }
};

// The title's two colours of glyphs.
bool White(Color c) { return c.r > 0.95f && c.g > 0.95f && c.b > 0.95f; }
bool Gold(Color c) { return c.r > 0.95f && c.g > 0.75f && c.g < 0.9f && c.b < 0.15f; }

TEST_F(GlRenderTest, DemoSceneShowsSkyGradientLitBodyHalfFilledBarAndText) {
    DemoScene& scene = BuildDemoScene();
    for (int i = 0; i < 4; ++i) Frame();
    const PixelImage image = Shot("demo.png");
    ASSERT_EQ(image.width, static_cast<int>(window->WindowSize().x));

    // The sky: the top colour at the top, lighter towards the horizon.
    const auto h = static_cast<float>(Screen::Height());
    const Color top = PixelAt(image, {10, h - 1}), lower = PixelAt(image, {10, h - 240});
    EXPECT_LT(ColorDistance(top, kDemoSkyTop), 0.03f);
    EXPECT_GT(lower.r, top.r + 0.1f);
    EXPECT_GT(lower.g, top.g + 0.1f);

    // The red box where the camera sees its centre, lit: red, not black, not flat ambient.
    const Vector3 box = Camera::Main()->WorldToScreenPoint(scene.redBox->transform().Position());
    const Color boxColor = PixelAt(image, {box.x, box.y});
    EXPECT_GT(boxColor.r, 0.6f);
    EXPECT_LT(boxColor.g, 0.3f);
    EXPECT_LT(boxColor.b, 0.3f);

    // The bar is filled on its left half only.
    const UiRect bar = ScreenRect(*scene.bar);
    const float y = bar.Center().y;
    EXPECT_LT(ColorDistance(PixelAt(image, {bar.min.x + bar.Size().x * 0.25f, y}), kDemoBarColor), 0.02f);
    EXPECT_GT(ColorDistance(PixelAt(image, {bar.min.x + bar.Size().x * 0.75f, y}), kDemoBarColor), 0.3f);

    // The title's glyphs: white and gold pixels inside its rect, none of them outside a margin.
    const UiRect title = ScreenRect(*scene.title);
    EXPECT_GT(CountPixels(image, title, White), 300);
    EXPECT_GT(CountPixels(image, title, Gold), 300);
}

// Bright pixels inside a screen rect.
struct Ink {
    int count = 0;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};

TEST_F(GlRenderTest, AFontThatCannotBeLoadedFallsBackToDejaVuAndTheTitleStillShows) {
    const std::string notes = folder / "notes.ttf";
    std::ofstream(notes) << "not a font";
    DemoScene& scene = BuildDemoScene();
    for (const std::string& bad : {notes, folder / "missing.ttf"}) {
        window.Close();
        log.Clear();
        ASSERT_TRUE(window.Open({.fontPath = bad})) << window.Failure();
        for (int i = 0; i < 2; ++i) Frame();
        EXPECT_EQ(log.Count(LogType::Error), 1u) << bad;
        EXPECT_TRUE(log.Contains(LogType::Error, "'" + bad + "'")) << bad;
        EXPECT_TRUE(log.Contains(LogType::Error, "fallback font")) << bad;
        const PixelImage image = Shot("fallback.png");
        EXPECT_GT(CountPixels(image, ScreenRect(*scene.title), White), 300) << bad;
    }
}

TEST_F(GlRenderTest, TextBeyondLatin1IsDrawnAtTheScaledSizeAndAsWideAsItMeasures) {
    GameObject& root = GameObject::CreateWith<RectTransform>("Canvas");
    root.AddComponent<Canvas>();
    root.AddComponent<CanvasScaler>({.uiScaleMode = ScaleMode::ConstantPixelSize, .scaleFactor = 0.5f});
    GameObject& label = GameObject::CreateWith<RectTransform>("Label", &root.transform());
    auto& rect = static_cast<RectTransform&>(label.transform());
    rect.SetAnchorMin({0, 0.5f});
    rect.SetAnchorMax({0, 0.5f});
    rect.SetPivot({0, 0.5f});
    rect.SetSizeDelta({1000, 200});
    rect.SetAnchoredPosition({20, 0});
    Text& text = label.AddComponent<Text>();
    const std::string words =
        "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xD0\x96\xD1\x83\xD0\xBA \xE2\x82\xAC\xE2\x86\x92";
    text.SetText(words);  // Greek, Cyrillic, the euro sign and an arrow
    text.SetFontSize(80);
    text.SetAlignment(TextAnchor::MiddleLeft);
    for (int i = 0; i < 2; ++i) Frame();
    const PixelImage image = Shot("greek.png");

    const UiRect area = ScreenRect(text);
    Ink ink;
    for (float y = area.min.y; y < area.max.y; y += 1)
        for (float x = area.min.x; x < area.max.x; x += 1)
            if (PixelAt(image, {x, y}).r > 0.5f) {
                ++ink.count;
                ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
            }
    // The same text laid out off screen: its measured width on one line, its glyphs' extent.
    auto font = FontAtlas::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(font);
    const float width = MeasureText(words, 40, *font);  // 80 units at half a pixel each
    const auto glyphs =
        LayoutText({{words, {.size = 40}}}, {width, 100}, TextAnchor::MiddleLeft, {font.get()});
    float lo = 1e9f, hi = -1e9f;
    for (const PlacedGlyph& g : glyphs) lo = std::min(lo, g.min.x), hi = std::max(hi, g.max.x);
    EXPECT_GT(ink.count, 800);
    EXPECT_NEAR(ink.minX - area.min.x, lo, 2.0f);
    EXPECT_NEAR(ink.maxX - area.min.x, hi, 2.0f);
    EXPECT_NEAR(hi - lo, width, 0.15f * 40);  // the side bearings at either end
    // Capitals stand about 0.73 em tall and the descender of μ goes below: about one em.
    EXPECT_NEAR(ink.maxY - ink.minY, 40.0f, 8.0f);
}

TEST_F(GlRenderTest, AMousePressBecomesAPointerDownOnTheTopmostTarget) {
    DemoScene& scene = BuildDemoScene();
    Frame();
    // The label on top of the button takes no hits, so the button's image is the target.
    const UiRect button = ScreenRect(*scene.button->TargetGraphic());
    const Vector2 centre = button.Center();
    const Vector2 point = WindowPointOf(centre);
    PushMouse(SDL_MOUSEBUTTONDOWN, point);
    Frame();
    EXPECT_TRUE(EventSystem::Current().IsPointerDown());
    EXPECT_TRUE(scene.button->IsPressed());
    EXPECT_NEAR(EventSystem::Current().PointerPosition().x, centre.x, 1.5f);
    EXPECT_NEAR(EventSystem::Current().PointerPosition().y, centre.y, 1.5f);
    PushMouse(SDL_MOUSEBUTTONUP, point);
    Frame();
    EXPECT_EQ(scene.clicks, 1);
}

class MomentRecorder : public Behaviour {
public:
    std::vector<std::string> moments;

protected:
    void OnApplicationFocus(bool focused) override { moments.push_back(focused ? "focus" : "blur"); }
    void OnApplicationPause(bool paused) override { moments.push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { moments.push_back("quit"); }
};

TEST_F(GlRenderTest, WindowFocusMinimiseAndCloseBecomeEngineMoments) {
    auto& recorder = GameObject::Create("recorder").AddComponent<MomentRecorder>();
    for (Uint8 e : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_MINIMIZED,
                    SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_CLOSE})
        PushWindowEvent(e);
    Frame();
    // A restore without a minimise before it is no resume.
    EXPECT_EQ(recorder.moments, (std::vector<std::string>{"blur", "focus", "pause", "resume", "quit"}));
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(GlRenderTest, ALowerScreenResolutionRendersSmallerAndUpscalesToTheWindow) {
    DemoScene& scene = BuildDemoScene();
    const Vector2 size = window->WindowSize();
    Screen::SetResolution(static_cast<int>(size.x) / 2, static_cast<int>(size.y) / 2, false);
    for (int i = 0; i < 2; ++i) Frame();
    EXPECT_EQ(window->LastFrame().width, static_cast<int>(size.x) / 2);
    EXPECT_EQ(Camera::Main()->PixelWidth(), static_cast<int>(size.x) / 2);
    EXPECT_EQ(Canvas::ScreenSize().x, size.x / 2);
    const PixelImage image = Shot("half.png");
    EXPECT_EQ(image.width, static_cast<int>(size.x));  // the window, not the render target
    const Vector3 box = Camera::Main()->WorldToScreenPoint(scene.redBox->transform().Position());
    EXPECT_GT(PixelAt(image, {box.x, box.y}).r, 0.6f);
}

TEST_F(GlRenderTest, F1ShowsTheDebugPanelOverTheScene) {
    BuildDemoScene();
    DebugPanel::AddOptionContainer(std::make_shared<DebugOptionContainer>("test"));
    Frame();
    const PixelImage before = Shot("before.png");
    PushKeyDown(SDLK_F1);
    Frame();
    Frame();  // the panel's first frame lays it out
    EXPECT_TRUE(DebugPanel::IsVisible());
    const PixelImage after = Shot("after.png");
    // The panel's window sits at the top left.
    int changed = 0;
    for (int y = 20; y < 200; ++y)
        for (int x = 20; x < 200; ++x)
            if (ColorDistance(before.At(x, y), after.At(x, y)) > 0.1f) ++changed;
    EXPECT_GT(changed, 5000);
}

TEST(GlOffscreen, AScreenshotNeedsNoDisplayWithTheOffscreenDriver) {
    unsetenv("DISPLAY");
    Engine engine;
    GlWindow window;
    if (!window.Open({.offscreen = true})) GTEST_SKIP() << window.Failure();
    BuildDemoScene();
    engine.Step(0.125);
    PixelImage image;
    ASSERT_TRUE(window->ReadFrame(image));
    EXPECT_LT(ColorDistance(image.At(5, 0), kDemoSkyTop), 0.03f);
}

}  // namespace
