// The input playground as the player shows it, drawn through SDL's offscreen video driver: the
// tap tutorial's hand at level start, then a real mouse drag that ends it and lays the arrow
// on the ground. Skipped when no GL context can be made at all.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "game/scene/input_playground.h"
#include "platform/device/screen.h"
#include "platform/render/render.h"
#include "support/engine_fixture.h"

namespace {

class InputPlaygroundTest : public EngineTest {
protected:
    std::unique_ptr<RenderSystem> render;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        try {
            render = std::make_unique<RenderSystem>(
                RenderDefinition{.backend = RenderBackendKind::OpenGL, .hidden = true});
        } catch (const RenderError& e) {
            GTEST_SKIP() << "no offscreen OpenGL context: " << e.what();
        }
    }
    void TearDown() override { render.reset(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            render->PollEvents();
            engine.Step(1.0 / 60);
        }
    }
    PixelImage Shot() {
        PixelImage image;
        EXPECT_TRUE(render->ReadFrame(image));
        return image;
    }
    // Pixels of a kind inside a screen rect (render pixels, origin bottom left).
    template <typename Kind>
    static int Count(const PixelImage& image, UiRect screen, Kind kind) {
        const float sx = static_cast<float>(image.width) / static_cast<float>(Screen::Width());
        const float sy = static_cast<float>(image.height) / static_cast<float>(Screen::Height());
        int n = 0;
        for (float y = screen.min.y; y < screen.max.y; y += 1)
            for (float x = screen.min.x; x < screen.max.x; x += 1) {
                const Color c =
                    image.At(static_cast<int>(x * sx), image.height - 1 - static_cast<int>(y * sy));
                if (kind(c)) ++n;
            }
        return n;
    }
    static UiRect ScreenRect(const RectTransform& rect) {
        const UiRect local = rect.Rect();
        const Vector3 lo = rect.TransformPoint({local.min, 0}), hi = rect.TransformPoint({local.max, 0});
        return {{std::min(lo.x, hi.x), std::min(lo.y, hi.y)}, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)}};
    }
    static void Mouse(Uint32 type, Vector2 screen) {
        int w = 0, h = 0;
        SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
        SDL_Event e{};
        e.type = type;
        const int x =
            static_cast<int>(screen.x / static_cast<float>(Screen::Width()) * static_cast<float>(w));
        const int y =
            static_cast<int>((1 - screen.y / static_cast<float>(Screen::Height())) * static_cast<float>(h));
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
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
    EXPECT_GT(Count(Shot(), hand, Skin), 1500);  // the drawn hand, not a white or missing texture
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
    EXPECT_LT(Count(after, hand, Skin), 50);
    const Vector3 tip = Camera::Main()->WorldToScreenPoint(scene.arrow->transform().Position());
    EXPECT_GT(Count(after, {{tip.x - 6, tip.y - 6}, {tip.x + 6, tip.y + 6}}, Orange), 20);
    Mouse(SDL_MOUSEBUTTONUP, from + Vector2{0, 150});
    Frames(1);
    EXPECT_FALSE(InputController::IsPressed());
}

}  // namespace
