// The window's pointer mapping on real SDL events: mouse and touch both drive the UI's one
// pointer, a second finger and the mouse during a touch are ignored, SDL's synthesized events
// are not counted twice, and no sequence leaves the pointer down. Skipped when no GL context
// can be made at all.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/input.h"
#include "platform/device/screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"
#include "support/gl_window.h"

namespace {

// A full-screen target that writes down what it hears.
class PointerJournal final : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    std::vector<std::string> entries;
    void OnPointerDown(const PointerEventData&) override { entries.push_back("down"); }
    void OnPointerUp(const PointerEventData&) override { entries.push_back("up"); }
};

class SdlPointerTest : public GlWindowTest {
protected:
    PointerJournal* journal = nullptr;
    EventSystem& events = EventSystem::Current();

    void SetUp() override {
        GlWindowTest::SetUp();
        if (IsSkipped()) return;
        GameObject& canvas = GameObject::CreateWith<RectTransform>("Canvas");
        canvas.AddComponent<Canvas>();
        GameObject& surface = GameObject::CreateWith<RectTransform>("Surface", &canvas.transform());
        auto& rect = static_cast<RectTransform&>(surface.transform());
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({1, 1});
        rect.SetSizeDelta({0, 0});
        rect.SetAnchoredPosition({0, 0});
        surface.AddComponent<Image>();
        journal = &surface.AddComponent<PointerJournal>();
        Frame();
    }
    void Frame() { window.Frames(1, kFrame); }

    // Screen pixels (origin bottom left) of a fraction of the window (origin top left).
    static Vector2 ScreenAt(float fx, float fy) {
        return {fx * static_cast<float>(Screen::Width()), (1 - fy) * static_cast<float>(Screen::Height())};
    }

    // The mouse at a fraction of the window (origin top left).
    static void Mouse(Uint32 type, float fx, float fy, Uint32 which = 0) {
        PushMouse(type, WindowPointAt(fx, fy), which);
    }

    void ExpectAt(Vector2 screen) {
        EXPECT_NEAR(events.PointerPosition().x, screen.x, 1.5f);
        EXPECT_NEAR(events.PointerPosition().y, screen.y, 1.5f);
    }
    using Journal = std::vector<std::string>;
};

TEST_F(SdlPointerTest, AFingerDrivesThePointerAtItsPlaceInTheWindowAndASecondFingerIsIgnored) {
    PushFinger(SDL_FINGERDOWN, 10, 0.25f, 0.75f);
    Frame();
    EXPECT_TRUE(events.IsPointerDown());
    ExpectAt(ScreenAt(0.25f, 0.75f));

    PushFinger(SDL_FINGERDOWN, 11, 0.9f, 0.1f);
    PushFinger(SDL_FINGERMOTION, 11, 0.8f, 0.2f);
    Frame();
    ExpectAt(ScreenAt(0.25f, 0.75f));
    PushFinger(SDL_FINGERUP, 11, 0.8f, 0.2f);
    Frame();
    EXPECT_TRUE(events.IsPointerDown());  // the second finger's lift is not the first's

    PushFinger(SDL_FINGERMOTION, 10, 0.5f, 0.5f);
    Frame();
    ExpectAt(ScreenAt(0.5f, 0.5f));
    PushFinger(SDL_FINGERUP, 10, 0.5f, 0.5f);
    Frame();
    EXPECT_FALSE(events.IsPointerDown());
    // A finger that was down beside it and lifts later is nobody's.
    PushFinger(SDL_FINGERDOWN, 12, 0.1f, 0.1f);
    PushFinger(SDL_FINGERDOWN, 13, 0.2f, 0.2f);
    PushFinger(SDL_FINGERUP, 12, 0.1f, 0.1f);
    PushFinger(SDL_FINGERUP, 13, 0.2f, 0.2f);
    Frame();
    EXPECT_FALSE(events.IsPointerDown());
    EXPECT_EQ(journal->entries, (Journal{"down", "up", "down", "up"}));
}

TEST_F(SdlPointerTest, EventsSdlSynthesizesFromTheOtherDeviceAreNotASecondPointer) {
    // The mouse events SDL makes from a touch, and the touch events it makes from the mouse.
    Mouse(SDL_MOUSEBUTTONDOWN, 0.5f, 0.5f, SDL_TOUCH_MOUSEID);
    Mouse(SDL_MOUSEMOTION, 0.6f, 0.6f, SDL_TOUCH_MOUSEID);
    Mouse(SDL_MOUSEBUTTONUP, 0.6f, 0.6f, SDL_TOUCH_MOUSEID);
    PushFinger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID);
    PushFinger(SDL_FINGERUP, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID);
    Frame();
    EXPECT_TRUE(journal->entries.empty());

    // A finger with its synthesized mouse twin: one press, one release.
    PushFinger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    Mouse(SDL_MOUSEBUTTONDOWN, 0.5f, 0.5f, SDL_TOUCH_MOUSEID);
    PushFinger(SDL_FINGERUP, 3, 0.5f, 0.5f);
    Mouse(SDL_MOUSEBUTTONUP, 0.5f, 0.5f, SDL_TOUCH_MOUSEID);
    Frame();
    EXPECT_EQ(journal->entries, (Journal{"down", "up"}));
}

TEST_F(SdlPointerTest, TheMouseNeitherMovesNorReleasesAFingersPressAndAFingerNotTheMouses) {
    PushFinger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    Mouse(SDL_MOUSEBUTTONDOWN, 0.1f, 0.1f);
    Mouse(SDL_MOUSEMOTION, 0.2f, 0.2f);
    Mouse(SDL_MOUSEBUTTONUP, 0.2f, 0.2f);
    Frame();
    EXPECT_TRUE(events.IsPointerDown());
    ExpectAt(ScreenAt(0.5f, 0.5f));
    PushFinger(SDL_FINGERUP, 1, 0.5f, 0.5f);
    Frame();

    Mouse(SDL_MOUSEBUTTONDOWN, 0.3f, 0.3f);
    PushFinger(SDL_FINGERDOWN, 2, 0.7f, 0.7f);
    PushFinger(SDL_FINGERUP, 2, 0.7f, 0.7f);
    Frame();
    EXPECT_TRUE(events.IsPointerDown());
    ExpectAt(ScreenAt(0.3f, 0.3f));
    Mouse(SDL_MOUSEBUTTONUP, 0.3f, 0.3f);
    Frame();
    EXPECT_FALSE(events.IsPointerDown());
    EXPECT_EQ(journal->entries, (Journal{"down", "up", "down", "up"}));
}

TEST_F(SdlPointerTest, AClickWhosePressAndReleaseArriveInOnePollIsReleased) {
    Mouse(SDL_MOUSEBUTTONDOWN, 0.5f, 0.5f);
    Mouse(SDL_MOUSEBUTTONUP, 0.5f, 0.5f);
    Frame();
    EXPECT_FALSE(events.IsPointerDown());
    EXPECT_EQ(journal->entries, (Journal{"down", "up"}));
}

TEST_F(SdlPointerTest, PointsOutsideTheWindowAreTakenAtItsEdgeAndTheReleaseThereStillReleases) {
    Mouse(SDL_MOUSEBUTTONDOWN, 0.5f, 0.5f);
    Frame();
    Mouse(SDL_MOUSEMOTION, -0.5f, 3.0f);  // a captured mouse dragged beyond the left and the bottom
    Frame();
    ExpectAt({0, 0});
    Mouse(SDL_MOUSEBUTTONUP, 2.0f, -1.0f);
    PushFinger(SDL_FINGERDOWN, 5, 1.4f, -0.2f);
    Frame();
    EXPECT_TRUE(events.IsPointerDown());  // the finger that came after, past the top right
    ExpectAt({static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())});
    PushFinger(SDL_FINGERUP, 5, 1.4f, -0.2f);
    Frame();
    EXPECT_FALSE(events.IsPointerDown());
}

TEST_F(SdlPointerTest, AWindowThatLosesFocusReleasesItsPressOnce) {
    Mouse(SDL_MOUSEBUTTONDOWN, 0.5f, 0.5f);
    Frame();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    EXPECT_FALSE(events.IsPointerDown());
    Mouse(SDL_MOUSEBUTTONUP, 0.5f, 0.5f);  // the late release of that press
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
    EXPECT_EQ(journal->entries, (Journal{"down", "up"}));
}

TEST_F(SdlPointerTest, TheSystemCursorFollowsTheInputSwitch) {
    Input::SetCursorVisible(false);
    Frame();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    Input::SetCursorVisible(true);
    Frame();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

}  // namespace
