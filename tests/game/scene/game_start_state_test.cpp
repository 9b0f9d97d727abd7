// The game scene started in a given state: the settings' player level, coins and weapons replace
// the stored ones and the weapon bar shows them; the screen asked for opens once the first level
// plays and the cover has cleared; a malformed start setting is an error naming its key.
#include "game/scene/game_start_state.h"

#include <gtest/gtest.h>

#include <ostream>

#include "data/stats/player_stats.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/screens/common_ui_controller.h"
#include "game/screens/game_over_panel.h"
#include "game/support/game_fixture.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "platform/render/debug_panel.h"
#include "platform/storage/prefs.h"
#include "toolkit/navigation/common_content_types.h"

namespace {

// Scene fixture with five registered levels, enough to show how a player level beyond the list
// wraps round. The tests read the weapon bar through ButtonOf and Shows.
class GameStartStateTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RegisterLevels({"A", "B", "C", "D", "E"});
    }
    // The bar's button of the weapon; its parts by name.
    WeaponUIElement* ButtonOf(int32_t id) const {
        // Empty slots are skipped. An id without a button gives null, so callers assert the
        // pointer before they use it.
        for (const auto& element : scene.panels.weaponBar.controller->Elements())
            if (element && element->Weapon()->Id == id) return element.Get();
        return nullptr;
    }
    // Reads the part's own active flag, not its parents', and a part that isn't found counts as
    // not shown.
    static bool Shows(WeaponUIElement& button, const char* part) {
        Transform* t = button.transform().Find(part);
        return t && t->gameObject().ActiveSelf();
    }
};

}  // namespace

TEST_F(GameStartStateTest, AMalformedStartSettingIsAnErrorNamingItsKey) {
    struct Case {
        const char* key;
        const char* value;
    };
    // One way to go wrong per case: among them a level of 0, a number above 2147483647, an entry
    // without its count, a count below -1, weapon 1 listed twice, a trailing comma and an explicit
    // plus sign.
    for (const Case& c :
         {Case{"game.startLevel", "0"}, Case{"game.startLevel", "two"}, Case{"game.coins", "-1"},
          Case{"game.coins", "3000000000"}, Case{"game.openWeapons", "1"}, Case{"game.openWeapons", "1:-2"},
          Case{"game.openWeapons", "1:-1,1:5"}, Case{"game.openWeapons", "1:-1,"},
          Case{"game.openWeapons", "1:+3"}, Case{"game.openWeapons", "a:1"}, Case{"game.open", "triumph"}}) {
        // Without the reset a bad value from the case before could be the one that throws, and the
        // wrong key would be named.
        Settings::Reset();
        Settings::Set(c.key, c.value);
        try {
            GameStartState::FromSettings();
            // Not fatal, so the remaining cases still run when one value is accepted.
            ADD_FAILURE() << c.key << "=" << c.value << " was taken";
        } catch (const SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
    }
}

TEST_F(GameStartStateTest, WellFormedStartSettingsGiveTheStateAndUnsetOnesLeaveTheStoredOne) {
    EXPECT_FALSE(GameStartState::FromSettings().playerLevel);
    EXPECT_FALSE(GameStartState::FromSettings().openWeapons);
    EXPECT_EQ(GameStartState::FromSettings().open, StartScreen::None);

    Settings::Set("game.startLevel", 4);
    // Zero is a valid amount, here and as weapon 2's count below; it must come through as a set
    // value. A count of -1 is valid too, while -2 is refused in the test above.
    Settings::Set("game.coins", 0);
    Settings::Set("game.openWeapons", "1:-1,2:0,3:12");
    Settings::Set("game.open", "update");
    const GameStartState state = GameStartState::FromSettings();
    EXPECT_EQ(state.playerLevel, 4);
    EXPECT_EQ(state.coins, 0);
    EXPECT_EQ(state.openWeapons, (std::vector<PlayerData::WeaponEntry>{{1, -1}, {2, 0}, {3, 12}}));
    EXPECT_EQ(state.open, StartScreen::UpdateRequired);

    Settings::Set("game.openWeapons", "");
    // An optional without a value never equals a vector, so this tells a list that is set but
    // empty from one that is unset.
    EXPECT_EQ(GameStartState::FromSettings().openWeapons, std::vector<PlayerData::WeaponEntry>{})
        << "empty is no weapons, as in the store";
}

TEST_F(GameStartStateTest, TheStartStateReplacesTheStoredOneAndTheWeaponBarShowsIt) {
    Prefs::Open(data.Path());
    PlayerStats::Initialize(PlayerData::Stats());
    // The stored values differ from the start state's, level 2 against 7 and 50 coins against 320,
    // so the checks below can't pass on stored data. They are saved before Boot so that there is
    // something to replace.
    PlayerData::Instance().SetPlayerLevel(2);
    PlayerData::Instance().SetCurrencyAmount(50);
    PlayerStats::SaveDirtyStats();

    Boot({.levelList = kList,
          .start = {.playerLevel = 7, .coins = 320, .openWeapons = {{{1, -1}, {2, 0}, {3, 12}}}}});
    ASSERT_TRUE(WaitForPlay());
    Run(0.2);  // the bar is built a physics step after the panel opens
    // Levels 1 to 5 are A to E and 6 is A again, so 7 is B: (7 - 1) % 5 = 1, the second name.
    EXPECT_EQ(LoadedLevel(), "Level_B") << "the list of five played round once";
    EXPECT_EQ(scene.panels.levelText->GetText(), "LEVEL 7");
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 320);

    // Bazooka 1 (level 1), katana 2 (2), grenade 3 (4), molotov 5 (7), dynamite 4 (10).
    WeaponUIElement* bazooka = ButtonOf(1);
    WeaponUIElement* katana = ButtonOf(2);
    WeaponUIElement* grenade = ButtonOf(3);
    WeaponUIElement* molotov = ButtonOf(5);
    WeaponUIElement* dynamite = ButtonOf(4);
    // The checks below dereference all five, so a missing button has to end the test here.
    ASSERT_TRUE(bazooka && katana && grenade && molotov && dynamite);
    EXPECT_TRUE(Shows(*bazooka, "Amount/Infinity"));
    EXPECT_FALSE(Shows(*katana, "Amount")) << "used up: for sale again";
    EXPECT_TRUE(Shows(*katana, "BuyButton"));
    EXPECT_TRUE(Shows(*grenade, "Amount"));
    EXPECT_EQ(grenade->transform().Find("Amount/Count")->gameObject().GetComponent<Text>()->GetText(), "12");
    // The molotov opens at exactly the player's level, 7, so the limit is inclusive; the dynamite,
    // at 10, stays locked.
    EXPECT_TRUE(Shows(*molotov, "BuyButton"));
    EXPECT_FALSE(Shows(*molotov, "LockBadge"));
    EXPECT_TRUE(Shows(*dynamite, "LockBadge"));
    // The katana's entry with a count of 0 is gone from the player's weapons, which is why the bar
    // offers it for sale again.
    EXPECT_EQ(PlayerData::Instance().OpenWeapons(), (std::vector<PlayerData::WeaponEntry>{{1, -1}, {3, 12}}));
}

namespace {

struct ScreenCase {
    StartScreen screen;
    const char* name;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in ScreenCase's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// A class of its own for the parameter, so that the plain tests above run once and not once per
// screen.
class StartScreenTest : public GameStartStateTest, public ::testing::WithParamInterface<ScreenCase> {};

}  // namespace

TEST_P(StartScreenTest, OpensOnceTheFirstLevelPlaysAndTheCoverHasCleared) {
    CommonUiController::Initialize();  // the player's start-up hook
    Boot({.levelList = kList, .start = {.open = GetParam().screen}});
    ASSERT_NE(scene.opener, nullptr);
    // The two checks after this look at the very step in which the opener reports done: the
    // level's panel is still the active one, even for Victory and Defeat, and the cover is off.
    ASSERT_TRUE(RunUntil([&] { return scene.opener->Opened(); }));
    EXPECT_EQ(ActivePanel(), "InGamePanel");
    EXPECT_FALSE(scene.crossfade->gameObject().ActiveSelf());
    // Gives the requested screen time to come up; the game-over panel is expected as the active
    // one only after this.
    Run(2.5);

    switch (GetParam().screen) {
        case StartScreen::Consent:
            ASSERT_TRUE(Nav::Overlay()->ActiveView);
            EXPECT_EQ(Nav::Overlay()->ActiveView->ContentType, CommonContentTypes::IDFAAuthorizationOverlay);
            break;
        case StartScreen::UpdateRequired:
            ASSERT_TRUE(Nav::Popup()->ActiveView);
            EXPECT_EQ(Nav::Popup()->ActiveView->ContentType, CommonContentTypes::UpdateRequiredPopup);
            break;
        case StartScreen::Victory:
            ASSERT_EQ(ActivePanel(), "GameOverPanel");
            EXPECT_TRUE(scene.panels.gameOver->CurrentParams()->IsSuccess);
            // ActiveInHierarchy also takes the parents into account, so a button inside a hidden
            // layout counts as hidden.
            EXPECT_TRUE(scene.panels.claimButton->gameObject().ActiveInHierarchy());
            EXPECT_FALSE(scene.panels.retryButton->gameObject().ActiveInHierarchy());
            break;
        case StartScreen::Defeat:
            ASSERT_EQ(ActivePanel(), "GameOverPanel");
            EXPECT_FALSE(scene.panels.gameOver->CurrentParams()->IsSuccess);
            EXPECT_TRUE(scene.panels.retryButton->gameObject().ActiveInHierarchy());
            EXPECT_FALSE(scene.panels.claimButton->gameObject().ActiveInHierarchy());
            break;
        case StartScreen::DebugPanel:
            EXPECT_TRUE(DebugPanel::IsVisible());
            break;
        // Not among the instantiated cases; it fails if someone adds it there, since there would
        // be no screen to check.
        case StartScreen::None:
            FAIL();
    }
}

// The lambda's result ends the test's name, as in "Screens/StartScreenTest.OpensOnce.../Consent",
// so the names must be unique and free of spaces. A new screen needs an entry here and a case in
// the switch above.
INSTANTIATE_TEST_SUITE_P(Screens, StartScreenTest,
                         ::testing::Values(ScreenCase{StartScreen::Consent, "Consent"},
                                           ScreenCase{StartScreen::UpdateRequired, "UpdateRequired"},
                                           ScreenCase{StartScreen::Victory, "Victory"},
                                           ScreenCase{StartScreen::Defeat, "Defeat"},
                                           ScreenCase{StartScreen::DebugPanel, "DebugPanel"}),
                         [](const ::testing::TestParamInfo<ScreenCase>& c) { return c.param.name; });
