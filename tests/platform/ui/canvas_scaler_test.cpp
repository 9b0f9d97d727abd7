// Canvases scaled to a reference resolution: the factor, a game screen laid out at three screen
// sizes (through the render resolution, as quality tuning sets it), and pointer hits and drags
// that agree with what is drawn.
#include "platform/ui/canvas_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/device/screen.h"
#include "platform/render/render.h"
#include "platform/render/text_layout.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {

// The tests check the scale factor as a pure function, then through a running engine. The fixture
// builds a canvas from a table of elements, sets the screen size, steps the engine and reads the
// gathered quads from a headless render system. Taps and drags are queued on the event system in
// screen pixels and take effect at the next step. Expected positions come from the same table or
// from the drawn quads, so layout, drawing and hit testing are held to one another.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Sizes and positions in the element table are in units of this portrait screen.
constexpr Vector2 kReference{1080, 1920};

// The factor is 2 to the power of (1 - match) * log2(width ratio) + match * log2(height ratio).
// For 2160x960 at 0.5 the logs are 1 and -1, which cancel to a factor of 1; a plain average of the
// ratios 2 and 0.5 would give 1.25.
TEST(CanvasScaler, TheFactorBlendsTheWidthAndHeightRatiosInLog2Space) {
    struct Case {
        Vector2 screen;
        float match, expected;
    };
    // Match 0 follows the width alone and match 1 the height alone. At 0.5 the blend equals the
    // square root of the product of the ratios, for 200x300 about 0.17.
    const Case cases[] = {
        {{1080, 1920}, 0.5f, 1},
        {{540, 960}, 0, 0.5f},
        {{540, 960}, 1, 0.5f},
        {{2160, 1920}, 0, 2},
        {{2160, 1920}, 1, 1},
        {{2160, 1920}, 0.5f, std::sqrt(2.0f)},
        {{2160, 960}, 0.5f, 1},  // twice as wide, half as tall
        {{200, 300}, 0.5f, std::sqrt(200.0f / 1080 * 300.0f / 1920)},
        {{200, 300}, 0.25f, std::exp2(0.75f * std::log2(200.0f / 1080) + 0.25f * std::log2(300.0f / 1920))},
    };
    for (const Case& c : cases) {
        const CanvasScaler::Definition d{.referenceResolution = kReference, .matchWidthOrHeight = c.match};
        EXPECT_NEAR(CanvasScaler::ScaleFactorFor(d, c.screen), c.expected, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
    // Constant pixel size ignores the screen, so two very different sizes must give the same 1.5.
    const CanvasScaler::Definition constant{.uiScaleMode = ScaleMode::ConstantPixelSize, .scaleFactor = 1.5f};
    EXPECT_EQ(CanvasScaler::ScaleFactorFor(constant, {200, 300}), 1.5f);
    EXPECT_EQ(CanvasScaler::ScaleFactorFor(constant, {1080, 1920}), 1.5f);
}

// Sizes and factors that cannot be used throw, while the match value is brought into 0 to 1
// instead: 3 becomes 1 and NaN becomes 0. NaN needs its own care, because it fails every ordered
// comparison and slips past a test such as size <= 0.
TEST(CanvasScaler, ADefinitionWithoutAPositiveSizeOrFactorIsRefused) {
    EXPECT_THROW(CanvasScaler({.referenceResolution = {0, 1920}}), std::invalid_argument);
    EXPECT_THROW(CanvasScaler({.scaleFactor = -1}), std::invalid_argument);
    EXPECT_THROW(CanvasScaler().SetReferenceResolution({1080, NAN}), std::invalid_argument);
    EXPECT_EQ(CanvasScaler({.matchWidthOrHeight = 3}).MatchWidthOrHeight(), 1.0f);
    EXPECT_EQ(CanvasScaler({.matchWidthOrHeight = NAN}).MatchWidthOrHeight(), 0.0f);
}

// A screen rect as drawn: the gathered quad's corners.
UiRect Drawn(const UiDraw& d) {
    // At maps the quad's unit coordinates to the screen. Taking min and max gives an ordered rect
    // whichever way the corners fall.
    const Vector2 a = d.At({0, 0}), b = d.At({1, 1});
    return {glm::min(a, b), glm::max(a, b)};
}

// The comparisons are strict, so rects that merely share an edge do not overlap.
bool Overlap(const UiRect& a, const UiRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The canvas of a game-over screen authored at 1080x1920.
struct Element {
    const char* name;
    // One anchor serves as both minimum and maximum, so size is the full size, and position is the
    // distance from the anchor to the pivot.
    Vector2 anchor, pivot, position, size;
    // Null marks a button, which gets an image and a click counter instead of text.
    const char* text = nullptr;
    float fontSize = 0;
    TextAnchor alignment = TextAnchor::MiddleCenter;
};
// The order is the draw order, and tests index the drawn quads by it: 0 title, 1 coins, 2 and 4
// the buttons. Each label follows its button with the same rect, so it is drawn on top. Retry
// spans 540 - 270 - 240 = 30 to 510 across and Next 570 to 1050, leaving 60 units between them.
constexpr Element kElements[] = {
    {"Title", {0.5f, 1}, {0.5f, 0.5f}, {0, -260}, {900, 160}, "Level 12 \xE2\x80\x94 \xCE\xA9mega", 90},
    {"Coins", {1, 1}, {1, 1}, {-40, -40}, {320, 100}, "1 250 \xE2\x82\xAC", 60, TextAnchor::MiddleRight},
    {"Retry", {0.5f, 0}, {0.5f, 0.5f}, {-270, 240}, {480, 160}, nullptr, 0},
    {"Retry Label", {0.5f, 0}, {0.5f, 0.5f}, {-270, 240}, {480, 160}, "Retry", 64},
    {"Next", {0.5f, 0}, {0.5f, 0.5f}, {270, 240}, {480, 160}, nullptr, 0},
    {"Next Label", {0.5f, 0}, {0.5f, 0.5f}, {270, 240}, {480, 160}, "Next \xE2\x86\x92", 64},
};
constexpr size_t kCount = std::size(kElements);

class CanvasScalerTest : public EngineTest {
protected:
    RenderSystem render;  // headless: gathers what the window would draw
    EventSystem& events = EventSystem::Current();

    int retryClicks = 0, nextClicks = 0;
    // Set by BuildScreen, so it stays null in tests that build a canvas of their own.
    Canvas* canvas = nullptr;

    RectTransform& Child(const char* name, Transform& parent) {
        GameObject& go = GameObject::CreateWith<RectTransform>(name, &parent);
        // The cast holds because the object was created with a RectTransform as its transform.
        return static_cast<RectTransform&>(go.transform());
    }

    void BuildScreen() {
        GameObject& root = GameObject::CreateWith<RectTransform>("Canvas");
        canvas = &root.AddComponent<Canvas>();
        root.AddComponent<CanvasScaler>({.referenceResolution = kReference, .matchWidthOrHeight = 0.5f});
        for (const Element& e : kElements) {
            RectTransform& rect = Child(e.name, root.transform());
            rect.SetAnchorMin(e.anchor);
            rect.SetAnchorMax(e.anchor);
            rect.SetPivot(e.pivot);
            rect.SetSizeDelta(e.size);
            rect.SetAnchoredPosition(e.position);
            if (e.text) {
                Text& text = rect.gameObject().AddComponent<Text>();
                text.SetText(e.text);
                text.SetFontSize(e.fontSize);
                text.SetAlignment(e.alignment);
                // A label covers its button exactly, so it is taken out of hit testing and the
                // button's image receives the tap.
                text.SetRaycastTarget(false);
            } else {
                rect.gameObject().AddComponent<Image>();
                int& clicks = std::string(e.name) == "Retry" ? retryClicks : nextClicks;
                // The lambda refers to the fixture's counter through the reference, not to a
                // local, so it stays valid after BuildScreen returns.
                rect.gameObject().AddComponent<Button>().OnClick.Subscribe([&clicks] { ++clicks; });
            }
        }
    }

    // The render resolution, as quality tuning sets it, and the frame drawn at it.
    const std::vector<UiDraw>& ShowAt(Vector2 screen) {
        Screen::SetResolution(static_cast<int>(screen.x), static_cast<int>(screen.y), false);
        // The quads are gathered during a step, so without it LastFrame would still show the
        // previous size.
        engine.Step(kFrame);
        return render.LastFrame().ui;
    }

    // Press and release are handled within one step at the same point, which makes a click with no
    // drag.
    void Tap(Vector2 p) {
        events.QueuePointerDown(p);
        events.QueuePointerUp(p);
        engine.Step(kFrame);
    }
};

TEST_F(CanvasScalerTest, AScreenLaysOutInProportionAtEverySize) {
    BuildScreen();
    auto font = FontAtlas::Load(kFont);
    ASSERT_TRUE(font);
    TextLayout layout;
    std::vector<Vector2> referenceOffsets;
    // 540x960 has the shape of the reference; 200x300 does not, so there the two ratios differ and
    // must be blended.
    for (const Vector2 screen : {kReference, Vector2{540, 960}, Vector2{200, 300}}) {
        const std::string at = std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
        const std::vector<UiDraw>& ui = ShowAt(screen);
        ASSERT_EQ(ui.size(), kCount) << at;
        // The match value is left at its default here, so the comparison below also needs that
        // default to agree with the 0.5 set in BuildScreen.
        const float scale = CanvasScaler::ScaleFactorFor({.referenceResolution = kReference}, screen);
        EXPECT_FLOAT_EQ(canvas->ScaleFactor(), scale) << at;
        for (size_t i = 0; i < kCount; ++i) {
            const Element& e = kElements[i];
            const UiRect rect = Drawn(ui[i]);
            // On screen, the size scaled, and the pivot as far from the anchor as the scale says.
            EXPECT_GE(rect.min.x, -0.01f) << at << " " << e.name;
            EXPECT_GE(rect.min.y, -0.01f) << at << " " << e.name;
            EXPECT_LE(rect.max.x, screen.x + 0.01f) << at << " " << e.name;
            EXPECT_LE(rect.max.y, screen.y + 0.01f) << at << " " << e.name;
            EXPECT_NEAR(rect.Size().x, e.size.x * scale, 0.01f) << at << " " << e.name;
            EXPECT_NEAR(rect.Size().y, e.size.y * scale, 0.01f) << at << " " << e.name;
            const Vector2 pivot = rect.min + rect.Size() * e.pivot;
            // Works back from pixels to the table. At 540x960 Retry's centre is drawn at (135,
            // 120) and its anchor lies at (270, 0); dividing the difference by 0.5 gives the
            // authored (-270, 240).
            const Vector2 offset = (pivot - e.anchor * screen) / scale;
            EXPECT_NEAR(offset.x, e.position.x, 0.01f) << at << " " << e.name;
            EXPECT_NEAR(offset.y, e.position.y, 0.01f) << at << " " << e.name;
            if (!e.text) continue;
            // Text at the scaled pixel size fits its rect on one line.
            EXPECT_FLOAT_EQ(ui[i].pixelScale, scale) << at << " " << e.name;
            const auto& glyphs =
                layout.Layout(ui[i].runs, rect.Size(), e.alignment, {font.get()}, ui[i].pixelScale);
            // An empty layout would let the loop below pass without checking anything, and front()
            // needs at least one glyph.
            ASSERT_FALSE(glyphs.empty()) << at << " " << e.name;
            for (const PlacedGlyph& g : glyphs) {
                EXPECT_GE(g.min.x, 0) << at << " " << e.name;
                EXPECT_LE(g.max.x, rect.Size().x) << at << " " << e.name;
                EXPECT_GE(g.min.y, 0) << at << " " << e.name;
                EXPECT_LE(g.max.y, rect.Size().y) << at << " " << e.name;
                // Bottoms that differ by less than one font height mean that the text did not wrap
                // onto a second line.
                EXPECT_NEAR(g.max.y, glyphs.front().max.y, e.fontSize * scale) << at << " " << e.name;
            }
        }
        // Nothing that takes a tap or shows a title overlaps another.
        const UiRect title = Drawn(ui[0]), coins = Drawn(ui[1]), retry = Drawn(ui[2]), next = Drawn(ui[4]);
        EXPECT_FALSE(Overlap(retry, next)) << at;
        EXPECT_FALSE(Overlap(title, coins)) << at;
        EXPECT_FALSE(Overlap(title, retry) || Overlap(title, next)) << at;
        // The table leaves 60 units between the buttons; asking for 50 leaves room for rounding.
        EXPECT_GT(next.min.x - retry.max.x, 50 * scale) << at;
    }
    // Same shape as the reference, same relative places.
    const std::vector<UiDraw>& half = ShowAt({540, 960});
    // ShowAt returns a reference into the renderer's last frame, so this frame must be copied
    // before the next call draws over it.
    const std::vector<UiDraw> halfCopy = half;
    const std::vector<UiDraw>& full = ShowAt(kReference);
    for (size_t i = 0; i < kCount; ++i) {
        EXPECT_NEAR(Drawn(halfCopy[i]).min.x * 2, Drawn(full[i]).min.x, 0.01f) << kElements[i].name;
        EXPECT_NEAR(Drawn(halfCopy[i]).min.y * 2, Drawn(full[i]).min.y, 0.01f) << kElements[i].name;
    }
}

// At half scale Retry is drawn 240 by 80 pixels. Taps one pixel inside each edge must count and
// taps one pixel outside must not.
TEST_F(CanvasScalerTest, AButtonIsClickableExactlyWhereItIsDrawn) {
    BuildScreen();
    const std::vector<UiDraw>& ui = ShowAt({540, 960});
    const UiRect retry = Drawn(ui[2]), next = Drawn(ui[4]);
    ASSERT_NEAR(retry.Size().x, 240, 0.01f);
    struct Case {
        Vector2 at;
        int retry, next;
    };
    const Vector2 c = retry.Center();
    const Case cases[] = {
        {c, 1, 0},
        {{retry.min.x + 1, c.y}, 1, 0},
        {{retry.max.x - 1, c.y}, 1, 0},
        {{c.x, retry.min.y + 1}, 1, 0},
        {{c.x, retry.max.y - 1}, 1, 0},
        {{retry.min.x - 1, c.y}, 0, 0},
        {{retry.max.x + 1, c.y}, 0, 0},
        {{c.x, retry.min.y - 1}, 0, 0},
        {{c.x, retry.max.y + 1}, 0, 0},
        {next.Center(), 0, 1},
        {{c.x, c.y + 60}, 0, 0},  // inside the button's unscaled size, outside what is drawn
    };
    for (const Case& k : cases) {
        // Cleared for each tap, so a click on the wrong button shows up as well as a missing one.
        retryClicks = nextClicks = 0;
        Tap(k.at);
        EXPECT_EQ(retryClicks, k.retry) << k.at.x << "," << k.at.y;
        EXPECT_EQ(nextClicks, k.next) << k.at.x << "," << k.at.y;
    }
}

// Writes the drags it gets.
class DragSurface : public Image, public IBeginDragHandler, public IDragHandler {
public:
    int begun = 0;
    void OnBeginDrag(const PointerEventData&) override { ++begun; }
    // Left empty because the ScrollRect on the same object does the moving; the test reads its
    // effect from the content.
    void OnDrag(const PointerEventData&) override {}
};

TEST_F(CanvasScalerTest, TheDragThresholdIsInScreenPixelsAndScrolledContentFollowsTheFinger) {
    GameObject& root = GameObject::CreateWith<RectTransform>("Canvas");
    root.AddComponent<Canvas>();
    root.AddComponent<CanvasScaler>({.referenceResolution = kReference});
    ShowAt({540, 960});  // half a pixel per unit

    RectTransform& area = Child("area", root.transform());
    // On screen this is 400 by 150 pixels around the centre, so the press at (270, 480) lands
    // inside it.
    area.SetSizeDelta({800, 300});
    area.SetAnchoredPosition({0, 0});
    area.gameObject().AddComponent<DragSurface>();
    ScrollRect& scroll = area.gameObject().AddComponent<ScrollRect>();
    RectTransform& content = Child("content", area);
    content.SetAnchorMin({0, 0});
    content.SetAnchorMax({0, 1});
    content.SetPivot({0, 0.5f});
    // Pinned to the left edge and stretched to the area's height. At 3000 units wide in an area of
    // 800, it has 2200 units to scroll, so the drag below does not reach the end.
    content.SetSizeDelta({3000, 0});
    content.SetAnchoredPosition({0, 0});
    // The content lies over the area, so it must not take the press meant for the surface beneath
    // it.
    content.gameObject().AddComponent<Image>().SetRaycastTarget(false);
    scroll.SetContent(&content);
    auto* surface = area.gameObject().GetComponent<DragSurface>();

    events.SetDragThreshold(10);
    const Vector2 start{270, 480};  // the screen's centre
    events.QueuePointerDown(start);
    events.QueuePointerMove(start + Vector2{-8, 0});  // 16 canvas units, but 8 pixels
    engine.Step(kFrame);
    EXPECT_EQ(surface->begun, 0);
    // Now 12 pixels from the start, past the threshold of 10, so the drag begins in this step.
    events.QueuePointerMove(start + Vector2{-12, 0});
    engine.Step(kFrame);
    EXPECT_EQ(surface->begun, 1);

    EXPECT_NEAR(content.AnchoredPosition().x, -8, 0.01f);  // the 4 px past the threshold
    // The content's image is the last quad drawn, being the deepest child.
    const float drawnBefore = Drawn(render.LastFrame().ui.back()).min.x;
    // Moves 100 pixels further, from -12 to -112. At half a pixel per unit that is 200 units,
    // taking the content from -8 to -208.
    events.QueuePointerMove(start + Vector2{-112, 0});
    engine.Step(kFrame);
    EXPECT_NEAR(Drawn(render.LastFrame().ui.back()).min.x, drawnBefore - 100, 0.01f);  // the finger's 100 px
    EXPECT_NEAR(content.AnchoredPosition().x, -208, 0.01f);                            // in canvas units
    events.QueuePointerUp(start + Vector2{-112, 0});
    engine.Step(kFrame);
}

// Every change to the scaler must refit the canvas at once. Apart from the two screen changes, the
// checks read the factor and size without stepping the engine.
TEST_F(CanvasScalerTest, TheCanvasRefitsWhenItsScalerComesChangesOrGoes) {
    GameObject& root = GameObject::CreateWith<RectTransform>("Canvas");
    Canvas& c = root.AddComponent<Canvas>();
    auto& rect = static_cast<RectTransform&>(root.transform());
    ShowAt({540, 960});
    // Without a scaler one unit is one pixel, so the canvas has the size of the screen.
    EXPECT_EQ(c.ScaleFactor(), 1);
    EXPECT_EQ(rect.SizeDelta(), (Vector2{540, 960}));

    CanvasScaler& scaler = root.AddComponent<CanvasScaler>({.referenceResolution = kReference});
    EXPECT_FLOAT_EQ(c.ScaleFactor(), 0.5f);
    EXPECT_EQ(rect.SizeDelta(), kReference);
    ShowAt({1080, 960});
    // The width ratio is 1 and the height ratio 0.5, so an even blend gives the square root of
    // 0.5; matching the width alone, below, gives 1.
    EXPECT_FLOAT_EQ(c.ScaleFactor(), std::sqrt(0.5f));
    scaler.SetMatchWidthOrHeight(0);
    EXPECT_FLOAT_EQ(c.ScaleFactor(), 1);
    scaler.SetUiScaleMode(ScaleMode::ConstantPixelSize);
    scaler.SetScaleFactor(2);
    EXPECT_EQ(c.ScaleFactor(), 2);
    // The canvas size is the screen divided by the factor: 1080 / 2 = 540 and 960 / 2 = 480.
    EXPECT_EQ(rect.SizeDelta(), (Vector2{540, 480}));
    scaler.SetEnabled(false);
    EXPECT_EQ(c.ScaleFactor(), 1);
    EXPECT_EQ(rect.SizeDelta(), (Vector2{1080, 960}));
    // Enabled again first, so that the return to 1 comes from the destruction and not from the
    // earlier disabling.
    scaler.SetEnabled(true);
    DestroyImmediate(&scaler);
    EXPECT_EQ(c.ScaleFactor(), 1);

    // A canvas inside another is laid out by its rect, in the root's units and scale.
    root.AddComponent<CanvasScaler>({.uiScaleMode = ScaleMode::ConstantPixelSize, .scaleFactor = 2});
    RectTransform& inner = Child("inner", root.transform());
    inner.SetSizeDelta({100, 50});
    inner.SetAnchoredPosition({0, 0});
    Canvas& nested = inner.gameObject().AddComponent<Canvas>();
    EXPECT_FALSE(nested.IsRootCanvas());
    EXPECT_EQ(nested.ScaleFactor(), 2);
    EXPECT_EQ(inner.SizeDelta(), (Vector2{100, 50}));
    // The position is in screen pixels: the middle of the 540x480 canvas is (270, 240) units, and
    // twice that is (540, 480).
    EXPECT_EQ(inner.Position(), (Vector3{540, 480, 0}));
}

}  // namespace
