// The input controller fed by the real window through SDL's offscreen video driver: the mouse
// and a finger press, drag and release it; a second finger leaves it alone. Skipped when no
// GL context can be made at all.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "game/input/input_surface.h"
#include "platform/device/screen.h"
#include "platform/render/render.h"
#include "support/engine_fixture.h"

namespace {

class SdlInputTest : public EngineTest {
protected:
    std::unique_ptr<RenderSystem> render;
    std::vector<std::string> journal;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        try {
            render = std::make_unique<RenderSystem>(
                RenderDefinition{.backend = RenderBackendKind::OpenGL, .hidden = true});
        } catch (const RenderError& e) {
            GTEST_SKIP() << "no offscreen OpenGL context: " << e.what();
        }
        CreateInputSurface({.inputType = InputType::LocalJoystick});
        InputController::Pressed.Subscribe(
            [this](bool on) { journal.push_back(on ? "pressed" : "released"); });
        InputController::DragBegin.Subscribe([this](Vector3) { journal.push_back("drag"); });
        Frame();
    }
    void TearDown() override {
        InputController::Pressed.Clear();
        InputController::DragBegin.Clear();
        render.reset();
    }

    void Frame() {
        render->PollEvents();
        engine.Step(kFrame);
    }

    static Vector2 WindowPoints() {
        int w = 0, h = 0;
        SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    static void Mouse(Uint32 type, float fx, float fy) {
        const Vector2 points = WindowPoints();
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(fx * points.x);
        e.button.y = static_cast<int>(fy * points.y);
        SDL_PushEvent(&e);
    }
    static void Finger(Uint32 type, SDL_FingerID finger, float fx, float fy) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = fx;
        e.tfinger.y = fy;
        SDL_PushEvent(&e);
    }
};

TEST_F(SdlInputTest, AMouseClickInTheWindowPressesAndReleases) {
    Mouse(SDL_MOUSEBUTTONDOWN, 0.5f, 0.5f);
    Frame();
    EXPECT_TRUE(InputController::IsPressed());
    Mouse(SDL_MOUSEBUTTONUP, 0.5f, 0.5f);
    Frame();
    EXPECT_FALSE(InputController::IsPressed());
    EXPECT_EQ(journal, (std::vector<std::string>{"pressed", "released"}));
}

TEST_F(SdlInputTest, AFingerPressesAndDragsWhileASecondFingerChangesNothing) {
    Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    Frame();
    EXPECT_TRUE(InputController::IsPressed());
    Finger(SDL_FINGERDOWN, 2, 0.2f, 0.2f);
    Finger(SDL_FINGERUP, 2, 0.2f, 0.2f);
    Frame();
    EXPECT_TRUE(InputController::IsPressed());
    Finger(SDL_FINGERMOTION, 1, 0.5f, 0.4f);
    Frame();
    Frame();
    Finger(SDL_FINGERUP, 1, 0.5f, 0.4f);
    Frame();
    EXPECT_FALSE(InputController::IsPressed());
    EXPECT_EQ(journal, (std::vector<std::string>{"pressed", "drag", "released"}));
}

}  // namespace
