// Rich text, rect layout, image fill, and pointer routing through the event system.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/animation/tween.h"
#include "platform/device/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {

// The colour written as #02CE55 in the markup below: hex 02, CE and 55 are 2, 206 and 85.
constexpr Color kGreen{2 / 255.0f, 206 / 255.0f, 85 / 255.0f, 1};

TEST(RichText, GoodMarkupBecomesStyledRuns) {
    const TextStyle base{.color = Color::White(), .size = 20};
    const auto runs = RichText::Parse(
        "<b><color=#02CE55>Allow now</color></b>, so you <i>will</i> <size=30>not</size> "
        "<color=#FF000080>x</color>",
        base);
    // Every change of style starts a new run, so the single spaces on both sides of "not" are runs
    // 3 and 5.
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs[0], (TextRun{"Allow now", {.bold = true, .color = kGreen, .size = 20}}));
    EXPECT_EQ(runs[1], (TextRun{", so you ", base}));
    EXPECT_EQ(runs[2], (TextRun{"will", {.italic = true, .color = Color::White(), .size = 20}}));
    EXPECT_EQ(runs[4], (TextRun{"not", {.color = Color::White(), .size = 30}}));
    // Eight hex digits carry alpha in the last two: 80 is 128, giving 128 / 255. With six digits,
    // as in the first run, alpha is 1.
    EXPECT_EQ(runs[6].style.color, (Color{1, 0, 0, 128 / 255.0f}));
}

TEST(RichText, MalformedMarkupShowsAsPlainText) {
    struct Case {
        const char* markup;
        const char* shown;
    };
    // A tag that cannot be used stays in the text together with its closing tag. In the crossed
    // case "</b>" does not match the innermost open "<i>", so it is shown; "</i>" then closes the
    // italics, and "<b>", never closed, is shown as well.
    const Case cases[] = {
        {"<b>open", "<b>open"},
        {"close</b>", "close</b>"},
        {"<color=#12>short</color>", "<color=#12>short</color>"},
        {"<color=#GGGGGG>hex</color>", "<color=#GGGGGG>hex</color>"},
        {"<size=-3>neg</size>", "<size=-3>neg</size>"},
        {"<size=abc>x</size>", "<size=abc>x</size>"},
        // Found by fuzzing: a sign where a hex digit belongs, and a size without bound.
        {"<color=#-12233>x</color>", "<color=#-12233>x</color>"},
        {"<color=#11-12233>x</color>", "<color=#11-12233>x</color>"},
        {"<size=inf>x</size>", "<size=inf>x</size>"},
        {"<size=infinity>x</size>", "<size=infinity>x</size>"},
        {"<b><i>crossed</b></i>", "<b>crossed</b>"},
        {"a < b > c", "a < b > c"},
        {"<", "<"},
        {"<unknown>x</unknown>", "<unknown>x</unknown>"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RichText::PlainText(c.markup), c.shown) << c.markup;
}

class UiTest : public EngineTest {
protected:
    // Bound while the fixture is being built. The EngineTest base is constructed first, so the
    // event system has to be in place by then.
    EventSystem& events = EventSystem::Current();

    Canvas& MakeCanvas(int order) {
        GameObject& go = GameObject::CreateWith<RectTransform>("canvas" + std::to_string(order));
        Canvas& canvas = go.AddComponent<Canvas>();
        canvas.SetSortingOrder(order);
        return canvas;
    }
    // A 200 x 100 element centred at `center` on the screen.
    template <typename T = Image>
    T& Element(Transform& parent, const std::string& name, Vector2 center) {
        GameObject& go = GameObject::CreateWith<RectTransform>(name, &parent);
        auto& rect = static_cast<RectTransform&>(go.transform());
        // Both anchors sit in the parent's lower-left corner, so the position counts from there
        // and the size delta is the whole size. An element at {500, 500} covers x 400 to 600 and y
        // 450 to 550. Under a parent other than the canvas, the same numbers count from that
        // parent's corner.
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetSizeDelta({200, 100});
        rect.SetAnchoredPosition(center);
        return go.AddComponent<T>();
    }
    Button& ButtonOn(Image& image, int& clicks) {
        Button& b = image.gameObject().AddComponent<Button>();
        // The counter is captured by reference, so it has to outlive every click the button can
        // still receive.
        b.OnClick.Subscribe([&clicks] { ++clicks; });
        return b;
    }
    // Queued events are not handled until the step, which takes the press and the release in the
    // same frame.
    void Tap(Vector2 p) {
        events.QueuePointerDown(p);
        events.QueuePointerUp(p);
        engine.Step(kFrame);
    }
};

TEST_F(UiTest, RectTransformPlacesItsPivotFromTheAnchors) {
    Canvas& canvas = MakeCanvas(0);
    GameObject& go = GameObject::CreateWith<RectTransform>("panel", &canvas.transform());
    auto& rect = static_cast<RectTransform&>(go.transform());
    rect.SetAnchorMin({1, 1});
    rect.SetAnchorMax({1, 1});
    rect.SetPivot({1, 1});
    rect.SetAnchoredPosition({-10, -20});
    // Anchors and pivot are all at the top-right, so the panel's own corner lies 10 left of and 20
    // below the corner of the 1080 x 1920 screen.
    EXPECT_EQ(rect.Position(), (Vector3{1080 - 10, 1920 - 20, 0}));
    // The right edge is at x 1070: 1065 is inside and 1075, tried next, is outside.
    EXPECT_TRUE(rect.ContainsScreenPoint({1080 - 15, 1920 - 25}));
    EXPECT_FALSE(rect.ContainsScreenPoint({1080 - 5, 1920 - 25}));
    rect.DOAnchorPosX(-110, 0.25f).SetEase(Ease::Linear);
    // One step as long as the tween, so it ends exactly on its target; y must stay untouched.
    engine.Step(0.25);
    EXPECT_EQ(rect.AnchoredPosition(), (Vector2{-110, -20}));
}

TEST_F(UiTest, RectsKeepTheirAnchoredPlacesWhenTheScreenChangesShape) {
    Canvas& canvas = MakeCanvas(0);
    Image& corner = Element(canvas.transform(), "corner", {0, 0});
    auto& cornerRect = static_cast<RectTransform&>(corner.transform());
    cornerRect.SetAnchorMin({1, 1});
    cornerRect.SetAnchorMax({1, 1});
    cornerRect.SetAnchoredPosition({-100, -50});
    // A panel stretched over the screen with a badge at its bottom-right.
    GameObject& panel = GameObject::CreateWith<RectTransform>("panel", &canvas.transform());
    auto& panelRect = static_cast<RectTransform&>(panel.transform());
    panelRect.SetAnchorMin({0, 0});
    panelRect.SetAnchorMax({1, 1});
    // On stretched anchors the size delta is added to the parent's size: -40 leaves a margin of 20
    // on each side.
    panelRect.SetSizeDelta({-40, -40});
    panelRect.SetAnchoredPosition({0, 0});
    Image& badge = Element(panel.transform(), "badge", {0, 0});
    auto& badgeRect = static_cast<RectTransform&>(badge.transform());
    badgeRect.SetAnchorMin({1, 0});
    badgeRect.SetAnchorMax({1, 0});
    badgeRect.SetAnchoredPosition({-100, 50});

    Canvas::SetScreenSize({1920, 1080});
    EXPECT_EQ(corner.transform().Position(), (Vector3{1920 - 100, 1080 - 50, 0}));
    // The panel's right edge is at 1920 - 20 = 1900 and its bottom at 20; the badge sits 100 left
    // of and 50 above that corner, at 1800, 70. It has to follow its parent, not the screen
    // directly.
    EXPECT_EQ(badge.transform().Position(), (Vector3{1920 - 20 - 100, 20 + 50, 0}));
    // The stored offset does not change with the screen, only the place worked out from it.
    EXPECT_EQ(cornerRect.AnchoredPosition(), (Vector2{-100, -50}));
    EXPECT_TRUE(corner.Rect()->ContainsScreenPoint({1920 - 100, 1080 - 50}));
}

namespace {
// A rect worked out from the anchors and sizes all the way up, with nothing kept.
UiRect ReferenceRect(const RectTransform& r) {
    // The recursion ends at a parent that is missing or has no rect. The parent size is then zero,
    // so the topmost rect takes its size from its size delta alone.
    const auto* parent = dynamic_cast<const RectTransform*>(r.Parent());
    const Vector2 parentSize = parent ? ReferenceRect(*parent).Size() : Vector2{0, 0};
    // With the tree built below, the panel is 1080 - 40 = 1040 by 1920 - 40 = 1880, the bar 1040 -
    // 20 = 1020 by 0 + 30 = 30, and the fill half the bar's width, 510 by 30.
    const Vector2 size = parentSize * (r.AnchorMax() - r.AnchorMin()) + r.SizeDelta();
    // The rect is given relative to the pivot, so a pivot of 0.5 on a width of 1020 runs from -510
    // to 510.
    const Vector2 min = -size * r.Pivot();
    return {min, min + size};
}
}  // namespace

// A rect is kept until its shape or anything above it changes.
TEST_F(UiTest, ARectFollowsEveryChangeOfShapeAboveIt) {
    struct Case {
        const char* what;
        std::function<void(RectTransform& panel, RectTransform& bar, RectTransform& fill)> change;
    };
    const Case cases[] = {
        {"the screen changed shape",
         [](RectTransform&, RectTransform&, RectTransform&) {
             Canvas::SetScreenSize({1920, 1080});
         }},
        {"the panel resized",
         [](RectTransform& panel, RectTransform&, RectTransform&) {
             panel.SetSizeDelta({-300, 0});
         }},
        {"the bar's anchors moved",
         [](RectTransform&, RectTransform& bar, RectTransform&) {
             // Narrows the bar from 1020 to 1040 * 0.75 - 20 = 760, so the fill below it must go
             // from 510 to 380 without being touched itself.
             bar.SetAnchorMin({0.25f, 0.5f});
         }},
        {"the fill's pivot moved",
         [](RectTransform&, RectTransform&, RectTransform& fill) {
             fill.SetPivot({0, 0});
         }},
        {"the fill moved under the panel",
         [](RectTransform& panel, RectTransform&, RectTransform& fill) { fill.SetParent(&panel, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.LoadScene();
        // The first case leaves the screen at 1920 x 1080, so each round has to set the starting
        // shape again.
        Canvas::SetScreenSize({1080, 1920});
        Canvas& canvas = MakeCanvas(0);
        auto rect = [](GameObject& go) -> RectTransform& {
            return static_cast<RectTransform&>(go.transform());
        };
        RectTransform& panel = rect(GameObject::CreateWith<RectTransform>("panel", &canvas.transform()));
        panel.SetAnchorMin({0, 0});
        panel.SetAnchorMax({1, 1});
        panel.SetSizeDelta({-40, -40});
        RectTransform& bar = rect(GameObject::CreateWith<RectTransform>("bar", &panel));
        bar.SetAnchorMin({0, 0.5f});
        bar.SetAnchorMax({1, 0.5f});
        bar.SetSizeDelta({-20, 30});
        RectTransform& fill = rect(GameObject::CreateWith<RectTransform>("fill", &bar));
        fill.SetAnchorMin({0, 0});
        fill.SetAnchorMax({0.5f, 1});
        fill.SetSizeDelta({0, 0});
        // Without this read there would be no kept rect when the change comes, and a missed update
        // could not show.
        for (RectTransform* r : {&panel, &bar, &fill}) (void)r->Rect();  // every rect kept once
        c.change(panel, bar, fill);
        // All three are checked whatever was changed, because a change to the panel has to reach
        // the fill two levels below.
        for (RectTransform* r : {&panel, &bar, &fill}) {
            SCOPED_TRACE(r->gameObject().Name());
            EXPECT_EQ(r->Rect().min, ReferenceRect(*r).min);
            EXPECT_EQ(r->Rect().max, ReferenceRect(*r).max);
        }
    }
}

TEST_F(UiTest, ImageFillShowsTheFilledPart) {
    Canvas& canvas = MakeCanvas(0);
    Image& image = Element(canvas.transform(), "fill", {100, 100});
    image.SetType(ImageType::Filled);
    image.SetFillAmount(0.25f);
    // The corners are fractions of the image, starting at the lower left: a quarter filled is the
    // strip from x 0 to 0.25 over the full height.
    EXPECT_EQ(image.FillPolygon(), (std::vector<Vector2>{{0, 0}, {0.25f, 0}, {0.25f, 1}, {0, 1}}));
    image.SetFillMethod(FillMethod::Radial360);
    image.SetFillOrigin(FillOrigin::Top);
    const auto quarter = image.FillPolygon();  // top middle, clockwise past the top-right corner
    ASSERT_EQ(quarter.size(), 4u);
    EXPECT_NEAR(quarter[1].x, 0.5f, 1e-6f);
    EXPECT_NEAR(quarter[1].y, 1.0f, 1e-6f);
    EXPECT_NEAR(quarter[2].x, 1.0f, 1e-6f);
    EXPECT_NEAR(quarter[2].y, 1.0f, 1e-6f);
    EXPECT_NEAR(quarter[3].x, 1.0f, 1e-6f);
    EXPECT_NEAR(quarter[3].y, 0.5f, 1e-6f);
    image.SetFillAmount(-1);
    // An amount below zero counts as nothing filled, and the result is no polygon at all.
    EXPECT_TRUE(image.FillPolygon().empty());
}

TEST_F(UiTest, HitsGoToTheHighestSortingOrderThenTheLaterSibling) {
    Canvas& back = MakeCanvas(5);
    Canvas& front = MakeCanvas(10);
    // "high" is created before "low", so the first hit shows that the canvas order wins over the
    // order of creation.
    Image& high = Element(front.transform(), "high", {500, 500});
    Image& low = Element(back.transform(), "low", {500, 500});
    Image& first = Element(back.transform(), "first", {900, 900});
    Image& later = Element(back.transform(), "later", {900, 900});
    EXPECT_EQ(events.Raycast({500, 500}), &high);
    EXPECT_EQ(events.Raycast({900, 900}), &later);
    // An image that is no raycast target is passed over, and the hit falls through to the sibling
    // underneath.
    later.SetRaycastTarget(false);
    EXPECT_EQ(events.Raycast({900, 900}), &first);
    high.gameObject().SetActive(false);
    EXPECT_EQ(events.Raycast({500, 500}), &low);
    // Being a target again is not enough: as the first sibling, "later" now lies under "first".
    later.transform().SetAsFirstSibling();
    later.SetRaycastTarget(true);
    EXPECT_EQ(events.Raycast({900, 900}), &first);
    EXPECT_EQ(events.Raycast({50, 50}), nullptr);
}

TEST_F(UiTest, ANonInteractableButtonOnTopTakesTheTapAndClicksNothing) {
    Canvas& canvas = MakeCanvas(0);
    int belowClicks = 0, topClicks = 0;
    Button& below = ButtonOn(Element(canvas.transform(), "below", {500, 500}), belowClicks);
    Button& top = ButtonOn(Element(canvas.transform(), "top", {500, 500}), topClicks);
    // The button stays a raycast target, so it still takes the tap and shields the one below
    // instead of letting it through.
    top.SetInteractable(false);
    Tap({500, 500});
    EXPECT_EQ(topClicks, 0);
    EXPECT_EQ(belowClicks, 0);
    EXPECT_EQ(top.TargetGraphic()->Tint(), top.DisabledColor);
    // The same tap now clicks, which shows that only the setting had stopped it before.
    top.SetInteractable(true);
    Tap({500, 500});
    EXPECT_EQ(topClicks, 1);
    (void)below;
}

TEST_F(UiTest, ClickComesOnlyWhenReleasedOverThePressedElement) {
    Canvas& canvas = MakeCanvas(0);
    int aClicks = 0, bClicks = 0;
    Button& a = ButtonOn(Element(canvas.transform(), "a", {200, 200}), aClicks);
    ButtonOn(Element(canvas.transform(), "b", {600, 200}), bClicks);
    events.QueuePointerDown({200, 200});
    // The press has to be handled before the pressed state and tint can be read; queuing alone
    // changes neither.
    engine.Step(kFrame);
    EXPECT_TRUE(a.IsPressed());
    EXPECT_EQ(a.TargetGraphic()->Tint(), a.PressedColor);
    events.QueuePointerMove({600, 200});
    events.QueuePointerUp({600, 200});
    engine.Step(kFrame);
    // The press was on a and the release on b, so neither button saw both.
    EXPECT_EQ(aClicks, 0);
    EXPECT_EQ(bClicks, 0);
    EXPECT_FALSE(a.IsPressed());
    // Leaving and coming back before the release still clicks.
    events.QueuePointerDown({200, 200});
    events.QueuePointerMove({600, 200});
    events.QueuePointerMove({210, 200});
    events.QueuePointerUp({210, 200});
    // All four events are handled in this one step, in the order they were queued.
    engine.Step(kFrame);
    EXPECT_EQ(aClicks, 1);
    // Drops the subscribers only. The tap that follows still reaches the button, but nobody counts
    // it.
    a.OnClick.Clear();
    Tap({200, 200});
    EXPECT_EQ(aClicks, 1);
}

// Writes every pointer event it gets.
class Surface : public Image,
                public IPointerDownHandler,
                public IPointerUpHandler,
                public IBeginDragHandler,
                public IDragHandler,
                public IEndDragHandler {
public:
    std::vector<std::string> log;
    void OnPointerDown(const PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
    void OnBeginDrag(const PointerEventData& e) override { Note("begin", e); }
    void OnDrag(const PointerEventData& e) override { Note("drag", e); }
    void OnEndDrag(const PointerEventData& e) override { Note("end", e); }

private:
    // Writes the event's name, then x, the x of the press and the x delta, cut to whole numbers:
    // "drag 520,500,8". The y values are left out, as the test moves sideways only.
    void Note(const char* what, const PointerEventData& e) {
        log.push_back(std::string(what) + " " + std::to_string(int(e.position.x)) + "," +
                      std::to_string(int(e.pressPosition.x)) + "," + std::to_string(int(e.delta.x)));
    }
};

TEST_F(UiTest, DragBeginsOnlyPastTheThresholdAndEndsAfterTheRelease) {
    Canvas& canvas = MakeCanvas(0);
    Surface& surface = Element<Surface>(canvas.transform(), "surface", {500, 500});
    events.SetDragThreshold(10);
    events.QueuePointerDown({500, 500});
    // 9 pixels from the press, one short of the threshold, so nothing but the press is noted.
    events.QueuePointerMove({509, 500});
    engine.Step(kFrame);
    EXPECT_EQ(surface.log, (std::vector<std::string>{"down 500,500,0"}));
    events.QueuePointerMove({512, 500});
    events.QueuePointerMove({520, 500});
    events.QueuePointerUp({520, 500});
    engine.Step(kFrame);
    // 512 is 12 pixels from the press, so that move gives both the begin and the first drag. Its
    // delta is 3, counted from the last position 509 and not from the press, and the next one is
    // 520 - 512 = 8.
    EXPECT_EQ(surface.log, (std::vector<std::string>{"down 500,500,0", "begin 512,500,3", "drag 512,500,3",
                                                     "drag 520,500,8", "up 520,500,0", "end 520,500,0"}));
    EXPECT_FALSE(events.IsPointerDown());
    EXPECT_EQ(Input::MousePosition(), (Vector2{520, 500}));
}

TEST_F(UiTest, ScrollAreaTakesTheDragFromAButtonAndStaysFilled) {
    Canvas& canvas = MakeCanvas(0);
    Image& area = Element(canvas.transform(), "area", {500, 500});  // x 400..600
    ScrollRect& scroll = area.gameObject().AddComponent<ScrollRect>();
    GameObject& contentGo = GameObject::CreateWith<RectTransform>("content", &area.transform());
    auto& content = static_cast<RectTransform&>(contentGo.transform());
    // Anchored to the area's left edge with its pivot there too, so the anchored x is the distance
    // of the content's left edge from the area's.
    content.SetAnchorMin({0, 0});
    content.SetAnchorMax({0, 1});
    content.SetPivot({0, 0.5f});
    content.SetSizeDelta({600, 0});
    content.SetAnchoredPosition({0, 0});
    scroll.SetContent(&content);
    int clicks = 0;
    Image& icon = Element(contentGo.transform(), "icon", {50, 50});
    ButtonOn(icon, clicks);
    // The content starts at 400, 450, so the icon's centre is at 450, 500, which is inside the
    // area.
    const Vector2 onIcon{icon.transform().Position().x, icon.transform().Position().y};
    events.QueuePointerDown(onIcon);
    // The press lands on the button, but this move turns it into a drag that the scroll area above
    // it takes over, so the release is no click.
    events.QueuePointerMove(onIcon + Vector2{-100, 0});
    events.QueuePointerMove(onIcon + Vector2{-900, 0});
    events.QueuePointerUp(onIcon + Vector2{-900, 0});
    engine.Step(kFrame);
    EXPECT_EQ(clicks, 0);
    // The drag asks for -900, but the content stops where its right edge meets the area's: 200 -
    // 600 = -400.
    EXPECT_EQ(content.AnchoredPosition().x, -400.0f);  // 600 wide in a 200 wide area
}

TEST_F(UiTest, KeysCountAsDownOnlyInTheFrameTheyWentDown) {
    Input::QueueKey(KeyCode::Escape, true);
    engine.Step(kFrame);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    // A frame with no new key event: the key counts as newly down for one frame only, even though
    // it has not been released.
    engine.Step(kFrame);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    Input::QueueKey(KeyCode::Escape, false);
    engine.Step(kFrame);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST_F(UiTest, GraphicColourTweensStopWhenTheGraphicIsDestroyed) {
    Canvas& canvas = MakeCanvas(0);
    Image& image = Element(canvas.transform(), "cover", {100, 100});
    image.SetColor(Color::Black());
    image.DOFade(0.0f, 0.5f).SetEase(Ease::Linear).SetIgnoreTimeScale();
    engine.Step(0.25);
    // Half of the 0.5 seconds has passed, and a linear fade from 1 to 0 is then at 0.5.
    EXPECT_FLOAT_EQ(image.GetColor().a, 0.5f);
    // Returns how many tweens it finished and puts them on their end value: black with alpha 0,
    // which equals the clear colour.
    EXPECT_EQ(Tween::Complete(image), 1);
    EXPECT_EQ(image.GetColor(), Color::Clear());
    image.DOColor(Color::White(), 1.0f);
    Destroy(image.gameObject());
    // Three frames of 0.25 make 0.75 seconds, less than the tween's full second, so it cannot have
    // ended by itself; the count of 0 comes from the destroyed image.
    engine.RunFrames(3, 0.25);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

}  // namespace
