// The weapon bar in the crowd playground, drawn through SDL's offscreen video driver: buttons
// locked with their badge, for sale with their price (dimmed, the price in red, while the balance
// cannot pay it), owned, and used up back to their price, with the highlight where the held
// weapon is. WEAPON_SCREENSHOTS=DIR keeps the frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/scenes/crowd_playground.h"
#include "app/scenes/crowd_weapons.h"
#include "data/player_data.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_base.h"
#include "game/weapons/weapon_controller.h"
#include "platform/core/settings.h"
#include "platform/render/camera.h"
#include "platform/storage/prefs.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"
#include "support/gl_window.h"
#include "support/temp_folder.h"

namespace {

class WeaponBarGlTest : public GlWindowTest {
protected:
    TempFolder data;

    WeaponBarGlTest() : GlWindowTest({.offscreen = true}) {}

    void SetUp() override {
        Settings::Load(GAME_CONFIG_DIR "/game.json");
        Settings::Set("data.dir", data.Path());
        Settings::Set("app.deviceId", "device-weapon-bar");
        GlWindowTest::SetUp();
    }
    void TearDown() override {
        GlWindowTest::TearDown();
        Prefs::Close();
        Settings::Reset();
    }

    void Frames(int n) { window.Frames(n, 1.0 / 60); }
    PixelImage Shot(const std::string& name) {
        Frames(1);
        const PixelImage image = window.Shown();
        KeepFrame(image, "WEAPON_SCREENSHOTS", name);
        return image;
    }
    // Pixels of a kind over a UI element's rect; with `topBand`, over its top that many units.
    template <typename Kind>
    static int CountOver(const PixelImage& image, const Transform& element, Kind kind, float topBand = 0) {
        const auto& rect = dynamic_cast<const RectTransform&>(element);
        UiRect r = rect.Rect();
        if (topBand > 0) r.min.y = r.max.y - topBand;
        return CountPixels(image, ScreenRect(rect, r), kind);
    }
    static void Tap(const Transform& element) {
        const auto& rect = dynamic_cast<const RectTransform&>(element);
        const Vector3 middle = rect.TransformPoint({rect.Rect().Center(), 0});
        EventSystem::Current().QueuePointerDown({middle.x, middle.y});
        EventSystem::Current().QueuePointerUp({middle.x, middle.y});
    }
};

bool Near(Color c, Color want, float tolerance = 0.08f) {
    return std::abs(c.r - want.r) < tolerance && std::abs(c.g - want.g) < tolerance &&
           std::abs(c.b - want.b) < tolerance;
}
bool Highlight(Color c) { return Near(c, {1.0f, 0.82f, 0.15f, 1}); }
bool BuyGreen(Color c) { return Near(c, {0.2f, 0.68f, 0.3f, 1}); }
bool BuyDimmed(Color c) { return Near(c, WeaponUIElement::UnaffordableBuy, 0.05f); }
bool RedPrice(Color c) { return c.r > 0.8f && c.g < 0.6f && c.b < 0.55f && c.g > 0.25f; }
bool Badge(Color c) { return Near(c, {0.32f, 0.1f, 0.14f, 1}, 0.06f); }

}  // namespace

TEST_F(WeaponBarGlTest, ButtonsShowLockedForSaleOwnedAndUsedUpWithTheHighlightOnTheHeldWeapon) {
    CrowdPlayground& playground =
        BuildCrowdPlayground({.characters = 8, .autoBlastSeconds = 0, .weapons = true});
    PlayerData& player = PlayerData::Instance();
    player.SetPlayerLevel(7);
    player.SetCurrencyAmount(260);
    player.SetOpenWeapons({{1, -1}, {3, 1}});
    Frames(20);
    const auto& buttons = playground.Weapons->Bar().controller->Elements();
    ASSERT_EQ(buttons.size(), 6u);
    const auto part = [&](size_t i, const char* path) -> const Transform& {
        return *buttons[i]->transform().Find(path);
    };
    // 0 bazooka (default), 1 katana (for sale), 2 grenade (owned, 1 shot), 3 molotov (for sale),
    // 4 dynamite and 5 bat (locked). The highlight is the frame showing above the slot.
    const auto highlighted = [&](const PixelImage& image, size_t i) {
        return CountOver(image, part(i, "Selection"), Highlight, 5) > 40;
    };
    // Bright icon pixels: the greyed copy over an icon not owned dims them.
    const auto bright = [&](const PixelImage& image, size_t i) {
        return CountOver(image, part(i, "Icon"), [](Color c) { return std::max({c.r, c.g, c.b}) > 0.6f; });
    };
    const PixelImage first = Shot("bar-start");
    EXPECT_TRUE(highlighted(first, 0));
    EXPECT_FALSE(highlighted(first, 1));
    EXPECT_GT(CountOver(first, part(1, "BuyButton"), BuyGreen), 300);
    // 260 coins do not pay the molotov's 400: its buy button is dimmed and its price red.
    EXPECT_GT(CountOver(first, part(3, "BuyButton"), BuyDimmed), 300);
    EXPECT_EQ(CountOver(first, part(3, "BuyButton"), BuyGreen), 0);
    EXPECT_GT(CountOver(first, part(3, "BuyButton/Cost"), RedPrice), 20);
    EXPECT_EQ(CountOver(first, part(1, "BuyButton/Cost"), RedPrice), 0);
    EXPECT_EQ(CountOver(first, part(2, "Slot"), BuyGreen), 0);
    EXPECT_GT(CountOver(first, part(4, "LockBadge"), Badge), 300);
    EXPECT_EQ(CountOver(first, part(1, "LockBadge"), Badge), 0);

    Tap(part(1, "BuyButton"));  // 260 coins buy the 150-coin katana
    Frames(10);
    EXPECT_EQ(player.CurrencyAmount(), 110);
    const PixelImage bought = Shot("bar-bought");
    EXPECT_TRUE(highlighted(bought, 1));
    EXPECT_FALSE(highlighted(bought, 0));
    EXPECT_EQ(CountOver(bought, part(1, "Slot"), BuyGreen), 0);
    EXPECT_GT(bright(bought, 1), 2 * bright(first, 1) + 50);  // the katana's icon lit once owned

    Tap(part(2, "Slot"));  // the grenade's last shot
    Frames(10);
    const Vector3 ground = Camera::Main()->WorldToScreenPoint({0, 0, 0});
    EventSystem::Current().QueuePointerDown({ground.x, ground.y});
    ASSERT_TRUE(engine.RunUntil([&] { return player.OpenWeapons().size() == 2; }, 120));
    EventSystem::Current().QueuePointerUp({ground.x, ground.y});
    Frames(10);
    const PixelImage usedUp = Shot("bar-used-up");
    EXPECT_GT(CountOver(usedUp, part(2, "BuyButton"), BuyDimmed), 300) << "110 coins do not pay 280";
    EXPECT_LT(2 * bright(usedUp, 2) + 50, bright(first, 2));  // and the grenade's greyed again
    EXPECT_TRUE(highlighted(usedUp, 0));
    EXPECT_FALSE(highlighted(usedUp, 2));
    EXPECT_EQ(playground.Weapons->Rig().controller->CurrentWeapon(),
              playground.Weapons->Rig().weapons[0].Get());
    Frames(100);
    Shot("crowd-after-grenade");
}
