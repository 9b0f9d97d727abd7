// The navigation scene built in code: the dimming background covers the whole screen.
#include "toolkit/navigation/navigation_scene.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

TEST_F(EngineTest, TheDimmingBackgroundCoversTheWholeScreen) {
    const NavigationScene scene = NavigationScene::Build();
    const Vector2 screen = Canvas::ScreenSize();
    auto& rect = static_cast<RectTransform&>(*scene.background);
    for (Vector2 corner : {Vector2{1, 1}, Vector2{screen.x - 1, 1}, Vector2{1, screen.y - 1},
                           Vector2{screen.x - 1, screen.y - 1}, screen * 0.5f})
        EXPECT_TRUE(rect.ContainsScreenPoint(corner)) << corner.x << ", " << corner.y;
}
