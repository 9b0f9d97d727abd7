// The crowd playground as the player shows it, drawn through SDL's offscreen video driver:
// characters stand in their colours on the field, a real mouse click blasts one, and one that
// is out lies grey on the ground. Skipped when no GL context can be made at all.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/scenes/crowd_playground.h"
#include "game/characters/char_controller.h"
#include "game/characters/ragdoll_controller.h"
#include "platform/render/camera.h"
#include "support/engine_fixture.h"
#include "support/gl_window.h"

namespace {

class CrowdPlaygroundGlTest : public GlWindowTest {
protected:
    CrowdPlaygroundGlTest() : GlWindowTest({.offscreen = true}) {}

    void Frames(int n) { window.Frames(n, 1.0 / 60); }
    PixelImage Shot() { return window.Shown(); }
    // Pixels of a kind within `radius` screen pixels of a world point.
    template <typename Kind>
    static int CountNear(const PixelImage& image, Vector3 world, float radius, Kind kind) {
        const Vector3 at = Camera::Main()->WorldToScreenPoint(world);
        return CountPixels(image, {{at.x - radius, at.y - radius}, {at.x + radius, at.y + radius}}, kind);
    }
    static void Click(Vector3 world) {
        const Vector3 screen = Camera::Main()->WorldToScreenPoint(world);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
            PushMouse(type, WindowPointOf({screen.x, screen.y}));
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
