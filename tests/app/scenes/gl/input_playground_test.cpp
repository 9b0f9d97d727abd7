// The input playground as the player shows it, drawn through SDL's offscreen video driver: the
// tap tutorial's hand at level start, then a real mouse drag that ends it and lays the arrow
// on the ground. Skipped when no GL context can be made at all.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/scenes/input_playground.h"
#include "platform/render/camera.h"
#include "support/engine_fixture.h"
#include "support/gl_window.h"

namespace {

class InputPlaygroundTest : public GlWindowTest {
protected:
    InputPlaygroundTest() : GlWindowTest({.offscreen = true}) {}

    void Frames(int n) { window.Frames(n, 1.0 / 60); }
    PixelImage Shot() { return window.Shown(); }
    static void Mouse(Uint32 type, Vector2 screen) { PushMouse(type, WindowPointOf(screen)); }
};

// The hand sprite's fill, drawn unlit.
bool Skin(Color c) {
    return std::abs(c.r - 1.0f) < 0.03f && std::abs(c.g - 0.925f) < 0.03f && std::abs(c.b - 0.87f) < 0.03f;
}
// The lit orange of the ground arrow.
bool Orange(Color c) { return c.r > 0.8f && c.g > 0.35f && c.g < 0.75f && c.b < 0.3f; }

TEST_F(InputPlaygroundTest, TheTapHandShowsAtStartAndARealDragEndsItAndLaysTheArrow) {
    InputPlayground& scene = BuildInputPlayground();
    Frames(3);
    const UiRect hand = ScreenRect(*scene.tutorials.tap->HandImage());
    EXPECT_GT(CountPixels(Shot(), hand, Skin), 1500);  // the drawn hand, not a white or missing texture
    EXPECT_EQ(scene.tutorials.tap->Text()->GetText(), "Clear The Area!");

    const Vector2 from{270, 300};
    Mouse(SDL_MOUSEBUTTONDOWN, from);
    Frames(1);
    for (int i = 1; i <= 6; ++i) {
        Mouse(SDL_MOUSEMOTION, from + Vector2{0, 25.0f * static_cast<float>(i)});
        Frames(1);
    }
    Frames(2);
    EXPECT_FALSE(scene.tutorials.tap->gameObject().ActiveSelf());
    ASSERT_TRUE(scene.arrow->ActiveSelf());
    EXPECT_NE(scene.status->GetText().find("drags 1"), std::string::npos);
    const PixelImage after = Shot();
    EXPECT_LT(CountPixels(after, hand, Skin), 50);
    const Vector3 tip = Camera::Main()->WorldToScreenPoint(scene.arrow->transform().Position());
    EXPECT_GT(CountPixels(after, {{tip.x - 6, tip.y - 6}, {tip.x + 6, tip.y + 6}}, Orange), 20);
    Mouse(SDL_MOUSEBUTTONUP, from + Vector2{0, 150});
    Frames(1);
    EXPECT_FALSE(InputController::IsPressed());
}

}  // namespace
