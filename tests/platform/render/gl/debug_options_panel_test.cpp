// The debug options in the desktop player's panel: the overlays playground on a real GL context,
// F1 pressed, and the screenshot shows the panel with the four option categories.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "app/scenes/overlays_playground.h"
#include "debug/debug_options.h"
#include "platform/core/settings.h"
#include "platform/render/debug_panel.h"
#include "platform/render/render.h"
#include "platform/storage/prefs.h"
#include "support/engine_fixture.h"
#include "support/gl_window.h"
#include "support/temp_folder.h"

namespace {

// An ImGui collapsing header: a blue bar over the panel's dark background.
bool IsHeaderBlue(Color c) { return c.b > 0.28f && c.b > c.r + 0.15f && c.r < 0.3f; }

}  // namespace

TEST_F(EngineTest, F1ShowsTheDebugOptionsByCategoryInTheDesktopPlayersPanel) {
    TempFolder data;
    Settings::Set("data.dir", data.Path());
    Settings::Set("prefs.obscuredSalt", "debug-panel-test-salt");
    Settings::Set("gm.url", "http://127.0.0.1:1");  // no backend: the options still show
    GlWindow window;
    if (!window.Open()) GTEST_SKIP() << window.Failure();
    engine.LoadScene([] { BuildOverlaysPlayground(); });
    DebugOptions::OnStartup();
    window.Frames(1, kFrame / 4);
    EXPECT_FALSE(DebugPanel::IsVisible());

    PushKeyDown(SDLK_F1);
    window.Frames(2, kFrame / 4);  // the panel's first frame lays it out
    ASSERT_TRUE(DebugPanel::IsVisible());
    const std::string path = data / "debug-panel.png";
    ASSERT_TRUE(window->SaveScreenshot(path));
    std::optional<PixelImage> shot = ReadPng(path);
    ASSERT_TRUE(shot);

    // Down the panel's right edge, where only the headers reach: AbTest, AnalyticsTest,
    // GamePlay and Default.
    int headers = 0;
    bool inHeader = false;
    for (int y = 35; y < 430 && y < shot->height; ++y) {
        const bool blue = IsHeaderBlue(shot->At(350, y));
        if (blue && !inHeader) ++headers;
        inHeader = blue;
    }
    EXPECT_EQ(headers, 4);
    Prefs::Close();
}
