// The crowd playground as the player shows it, drawn through SDL's offscreen video driver:
// characters stand in their colours on the field, a real mouse click blasts one, and one that
// is out lies grey on the ground. Skipped when no GL context can be made at all.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>

#include "game/characters/char_controller.h"
#include "game/characters/ragdoll_controller.h"
#include "game/scene/crowd_playground.h"
#include "platform/device/screen.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "support/engine_fixture.h"

namespace {

class CrowdPlaygroundGlTest : public EngineTest {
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
    // Pixels of a kind within `radius` screen pixels of a world point.
    template <typename Kind>
    static int CountNear(const PixelImage& image, Vector3 world, float radius, Kind kind) {
        const Vector3 at = Camera::Main()->WorldToScreenPoint(world);
        const float sx = static_cast<float>(image.width) / static_cast<float>(Screen::Width());
        const float sy = static_cast<float>(image.height) / static_cast<float>(Screen::Height());
        int n = 0;
        for (float y = at.y - radius; y < at.y + radius; y += 1)
            for (float x = at.x - radius; x < at.x + radius; x += 1)
                if (kind(image.At(static_cast<int>(x * sx), image.height - 1 - static_cast<int>(y * sy))))
                    ++n;
        return n;
    }
    static void Click(Vector3 world) {
        const Vector3 screen = Camera::Main()->WorldToScreenPoint(world);
        int w = 0, h = 0;
        SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x =
                static_cast<int>(screen.x / static_cast<float>(Screen::Width()) * static_cast<float>(w));
            e.button.y = static_cast<int>((1 - screen.y / static_cast<float>(Screen::Height())) *
                                          static_cast<float>(h));
            SDL_PushEvent(&e);
        }
    }
};

float Spread(Color c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
// Neither the field's green nor the ground's blue: a figure's clothes and skin.
bool Figure(Color c) {
    const bool green = c.g > c.r + 0.1f && c.g > c.b + 0.1f;
    const bool blue = c.b > c.r + 0.1f && c.b >= c.g;
    return !green && !blue;
}
// Clothes and skin in their colours.
bool Coloured(Color c) { return Figure(c) && Spread(c) > 0.25f; }
// The dead material, lit: light, and no hue at all.
bool Grey(Color c) { return Spread(c) < 0.06f && c.r > 0.3f; }

TEST_F(CrowdPlaygroundGlTest, FiguresStandInColourARealClickBlastsOneAndOneOutLiesGrey) {
    CrowdPlayground& playground = BuildCrowdPlayground({.characters = 5, .autoBlastSeconds = 0});
    Frames(10);
    CharController& standing = *playground.Level().characters[0];
    const PixelImage first = Shot();
    EXPECT_GT(CountNear(first, standing.CharSpine->Position(), 6, Figure), 20);
    EXPECT_EQ(CountNear(first, {0, 0, -6.5f}, 6, Figure), 0);  // bare field near its front edge
    CharController& leaving = *playground.Level().characters[1];
    EXPECT_GT(CountNear(first, leaving.CharSpine->Position(), 6, Coloured), 10);

    Click(standing.transform().Position() + Vector3{0.4f, 0, 0});
    Frames(2);
    EXPECT_EQ(playground.Blasts(), 1);
    EXPECT_TRUE(standing.Ragdoll()->IsRagdoll());

    leaving.transform().SetPosition({0, 0, -11});  // carried out, in front of the camera
    Frames(90);
    ASSERT_EQ(playground.Field()->OutOfFieldChars().size(), 1u);
    const PixelImage out = Shot();
    EXPECT_GT(CountNear(out, leaving.CharSpine->Position(), 6, Grey), 15);
    EXPECT_EQ(CountNear(out, leaving.CharSpine->Position(), 6, Coloured), 0);
}

}  // namespace
