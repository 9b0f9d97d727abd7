// The input controller fed by the real window through SDL's offscreen video driver: the mouse
// and a finger press, drag and release it; a second finger leaves it alone. Skipped when no
// GL context can be made at all.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/input/input_surface.h"
#include "support/engine_fixture.h"
#include "support/gl_window.h"

namespace {

class SdlInputTest : public GlWindowTest {
protected:
    std::vector<std::string> journal;

    SdlInputTest() : GlWindowTest({.offscreen = true}) {}

    void SetUp() override {
        GlWindowTest::SetUp();
        if (IsSkipped()) return;
        CreateInputSurface({.inputType = InputType::LocalJoystick});
        InputController::Pressed.Subscribe(
            [this](bool on) { journal.push_back(on ? "pressed" : "released"); });
        InputController::DragBegin.Subscribe([this](Vector3) { journal.push_back("drag"); });
        Frame();
    }
    void TearDown() override {
        InputController::Pressed.Clear();
        InputController::DragBegin.Clear();
        GlWindowTest::TearDown();
    }

    void Frame() { window.Frames(1, kFrame); }
};

TEST_F(SdlInputTest, AMouseClickInTheWindowPressesAndReleases) {
    PushMouse(SDL_MOUSEBUTTONDOWN, WindowPointAt(0.5f, 0.5f));
    Frame();
    EXPECT_TRUE(InputController::IsPressed());
    PushMouse(SDL_MOUSEBUTTONUP, WindowPointAt(0.5f, 0.5f));
    Frame();
    EXPECT_FALSE(InputController::IsPressed());
    EXPECT_EQ(journal, (std::vector<std::string>{"pressed", "released"}));
}

TEST_F(SdlInputTest, AFingerPressesAndDragsWhileASecondFingerChangesNothing) {
    PushFinger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    Frame();
    EXPECT_TRUE(InputController::IsPressed());
    PushFinger(SDL_FINGERDOWN, 2, 0.2f, 0.2f);
    PushFinger(SDL_FINGERUP, 2, 0.2f, 0.2f);
    Frame();
    EXPECT_TRUE(InputController::IsPressed());
    PushFinger(SDL_FINGERMOTION, 1, 0.5f, 0.4f);
    Frame();
    Frame();
    PushFinger(SDL_FINGERUP, 1, 0.5f, 0.4f);
    Frame();
    EXPECT_FALSE(InputController::IsPressed());
    EXPECT_EQ(journal, (std::vector<std::string>{"pressed", "drag", "released"}));
}

}  // namespace
