// The window's icon as a desktop reads it from the X server: the shipped 64 px icon, pixel for
// pixel. Needs SDL's X11 driver (the tests' own Xvfb).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/core/resources.h"
#include "platform/render/png.h"
#include "support/gl_window.h"
#include "support/window_icon.h"

namespace {

using WindowIconTest = GlWindowTest;

TEST_F(WindowIconTest, TheWindowCarriesTheShippedIcon) {
    SDL_Window* sdlWindow = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdlWindow, nullptr);
    if (!OnX11(sdlWindow)) GTEST_SKIP() << "not on X11, where the icon can be read back";

    const std::optional<PixelImage> shipped =
        ReadPng((Resources::AssetsRoot() / "icons/ragdoll-blast-64.png").string());
    ASSERT_TRUE(shipped);
    const std::optional<WindowIcon> icon = ReadWindowIcon(sdlWindow);
    ASSERT_TRUE(icon) << "the window has no _NET_WM_ICON";
    ASSERT_EQ(icon->width, 64);
    ASSERT_EQ(icon->height, 64);
    int differing = 0;
    for (size_t i = 0; i < icon->argb.size(); ++i) {
        const uint8_t* p = &shipped->rgba[i * 4];
        const uint32_t argb = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        if (icon->argb[i] != argb) ++differing;
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
