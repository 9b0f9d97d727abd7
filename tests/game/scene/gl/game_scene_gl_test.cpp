// The game's screens as a player sees them, drawn through SDL's offscreen video driver: the
// loading panel with its bar, a level of each field shape in play, and the game-over panel's
// victory and defeat layouts, each showing only its own button. With GAME_SHOTS naming a folder
// the frames are drawn at the player's size and written there as PNGs, to look at; otherwise at a
// quarter of it. Skipped when no GL context can be made.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "game/flow/level_asset.h"
#include "game/support/game_fixture.h"
#include "platform/render/camera.h"
#include "support/gl_window.h"

namespace {

class GameSceneGlTest : public GameTest {
protected:
    GlWindow window;

    void SetUp() override {
        ::setenv("LC_ALL", "C", 1);  // the score grouped with ",", whatever the machine's locale
        GameTest::SetUp();
        render.reset();
        if (!window.Open({.offscreen = true,
                          .width = std::getenv("GAME_SHOTS") ? 540 : 270,
                          .height = std::getenv("GAME_SHOTS") ? 960 : 480}))
            GTEST_SKIP() << window.Failure();
    }
    void TearDown() override {
        window.Close();
        GameTest::TearDown();
    }

    void Frames(int n, double step = kStep) { window.Frames(n, step); }
    // Waits between the screens in tenths of a second: a drawn frame costs more than a game one.
    bool FramesUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1, 0.1);
        }
        return done();
    }
    PixelImage Shot(const std::string& name) {
        const PixelImage image = window.Shown();
        KeepFrame(image, "GAME_SHOTS", name);
        return image;
    }
    // Pixels within `tolerance` of a colour, over the whole frame.
    static int Count(const PixelImage& image, Color c, float tolerance = 0.06f) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const Color p = image.At(x, y);
                if (std::abs(p.r - c.r) < tolerance && std::abs(p.g - c.g) < tolerance &&
                    std::abs(p.b - c.b) < tolerance)
                    ++n;
            }
        return n;
    }
    // Of points on the field's floor (a grid over its inner half), the share that shows the
    // floor's colour, lit brighter or darker (the same hue, within a tolerance).
    static float FloorShare(const PixelImage& image, const LevelLayout& layout) {
        const Color c = layout.floorColor;
        int points = 0, matching = 0;
        for (float x = -0.5f; x <= 0.5f; x += 0.125f)
            for (float z = -0.5f; z <= 0.5f; z += 0.125f) {
                const Vector3 screen =
                    Camera::Main()->WorldToScreenPoint({x * layout.radius, 0, z * layout.radius});
                const Color p = PixelAt(image, {screen.x, screen.y});
                const float k = (p.r * c.r + p.g * c.g + p.b * c.b) / (c.r * c.r + c.g * c.g + c.b * c.b);
                const float off = std::abs(p.r - k * c.r) + std::abs(p.g - k * c.g) + std::abs(p.b - k * c.b);
                ++points;
                if (k > 0.6f && k < 1.6f && off < 0.12f) ++matching;
            }
        return static_cast<float>(matching) / static_cast<float>(points);
    }
    static float Share(const PixelImage& image, int pixels) {
        return static_cast<float>(pixels) / static_cast<float>(image.width * image.height);
    }
    bool Covered() const { return scene.crossfade->gameObject().ActiveSelf(); }
};

constexpr Color kNight{0.09f, 0.12f, 0.22f, 1};
constexpr Color kGreen{0.18f, 0.74f, 0.34f, 1};
constexpr Color kOrange{0.96f, 0.46f, 0.16f, 1};

}  // namespace

TEST_F(GameSceneGlTest, TheLoadingPanelThenALevelOfEachShapeThenTheGameOverLayouts) {
    Boot({.levelList = "Levels/LevelList"});
    Frames(1);
    const PixelImage loading = Shot("loading");
    EXPECT_GT(Share(loading, Count(loading, kNight)), 0.5f) << "the loading panel fills the screen";

    const std::vector<std::string> levels = LevelAssets::LoadList("Levels/LevelList");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(FramesUntil([&] { return ActivePanel() == "InGamePanel" && Field(); }));
        ASSERT_TRUE(FramesUntil([&] { return !Covered(); }));
        Frames(30);
        const auto level =
            LevelAssets::Load(InGameController::LevelPathPrefix + levels[static_cast<size_t>(i)]);
        const PixelImage play = Shot("level_" + levels[static_cast<size_t>(i)]);
        EXPECT_GT(FloorShare(play, level->definition.layout), 0.5f)
            << levels[static_cast<size_t>(i)] << ": the field's floor shows";
        EXPECT_EQ(scene.panels.levelText->GetText(), "LEVEL " + std::to_string(i + 1));

        PutEveryoneOut();
        ASSERT_TRUE(FramesUntil([&] { return ActivePanel() == "GameOverPanel"; }));
        Frames(20);
        if (i == 0) {
            const PixelImage victory = Shot("victory");
            EXPECT_GT(Count(victory, kGreen, 0.08f), 500) << "the claim button";
            EXPECT_LT(Count(victory, kOrange, 0.08f), 50) << "no retry button";
        }
        Tap(*scene.panels.claimButton);
    }

    ASSERT_TRUE(FramesUntil([&] { return ActivePanel() == "InGamePanel"; }));
    scene.tutorials->StopActiveTutorial();  // as a lost level would end it
    Nav::Panel()->ChangePanel(std::make_shared<GameOverPanelParams>(false, 1450, nullptr));
    ASSERT_TRUE(FramesUntil([&] { return ActivePanel() == "GameOverPanel"; }));
    Frames(20);
    const PixelImage defeat = Shot("defeat");
    EXPECT_GT(Count(defeat, kOrange, 0.08f), 500) << "the retry button";
    EXPECT_LT(Count(defeat, kGreen, 0.08f), 50) << "no claim button";
    EXPECT_EQ(scene.panels.scoreText->GetText(), "1.450");
}
