// The game loop in its first scene: boot behind the loading panel until the GM client is ready,
// level after level in list order (wrapping round), the completion and game-over timing on their
// clocks, the player level raised only when the game-over panel has finished, the first-level
// report once, and the stats written when the application pauses.
#include <gtest/gtest.h>

#include <fstream>

#include "data/stat_keys.h"
#include "data/stats/player_stats.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/level_behaviour.h"
#include "game/screens/game_over_panel.h"
#include "game/support/game_fixture.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_controller.h"
#include "platform/device/input.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "toolkit/analytics/kes_analytics_controller.h"
#include "toolkit/gm/kes_gm_controller_base.h"

namespace {

// Boots the whole game on five small levels and plays it as a user would. Control goes from boot
// through the loading panel into a level; when every character is out the level completes, the
// game-over panel opens, its claim button is tapped, and only then does the player level rise and
// the next level load. Tests that end a level run 0.6 s of play first, so that the field has found
// its panel. Progress lives in PlayerData, which reaches the stored preferences later than it
// changes in memory.
class GameLoopTest : public GameTest {
protected:
    void SetUp() override {
        // The base set-up goes first and the levels are registered before any test boots, as boot
        // leads to loading one by name: entry "A" is loaded as "Level_A".
        GameTest::SetUp();
        RegisterLevels({"A", "B", "C", "D", "E"});
    }
};

}  // namespace

TEST_F(GameLoopTest, PlayerLevelsPlayTheListInOrderAndWrapRound) {
    InGameController controller({.levels = {"1", "2", "3", "4", "5"}});
    struct Case {
        int playerLevel;
        std::string entry;
    };
    // Player levels count from 1, so the entry is (level - 1) mod 5: level 12 gives 11 mod 5 = 1,
    // the second entry, and level 5 gives 4, the last one. Taking level mod 5 instead would go
    // wrong at every multiple of 5.
    for (const Case& c : {Case{1, "1"}, Case{2, "2"}, Case{5, "5"}, Case{6, "1"}, Case{7, "2"}, Case{12, "2"},
                          Case{15, "5"}, Case{16, "1"}})
        EXPECT_EQ(controller.LevelNameFor(c.playerLevel), c.entry) << "player level " << c.playerLevel;
}

TEST_F(GameLoopTest, AStoredPlayerLevelPastTheListLoadsItsWrappedEntry) {
    // Prepares the store as an earlier run would have left it. The preferences are opened and the
    // stats initialized before the level is set, and the save is explicit because a changed stat
    // is not written at once.
    Prefs::Open(data.Path());
    PlayerStats::Initialize(PlayerData::Stats());
    PlayerData::Instance().SetPlayerLevel(12);
    PlayerStats::SaveDirtyStats();
    Boot();
    ASSERT_TRUE(WaitForPlay());
    EXPECT_EQ(LoadedLevel(), "Level_B");
    // Only the choice of level wraps round; the label keeps the real player level.
    EXPECT_EQ(scene.panels.levelText->GetText(), "LEVEL 12");
}

TEST_F(GameLoopTest, BootShowsTheLoadingPanelUntilTheGmClientIsReadyThenTheFirstLevel) {
    // Switched on beforehand, so that finding it off below shows that boot did it.
    Input::SetMultiTouchEnabled(true);
    Boot();
    EXPECT_EQ(ActivePanel(), "LoadingPanel");
    EXPECT_FALSE(Input::MultiTouchEnabled());
    EXPECT_FALSE(scene.game->IsInitialized());
    EXPECT_TRUE(PlayerStats::HasStat(StatKeys::PlayerLevel)) << "the stats are loaded at boot";
    ASSERT_TRUE(RunUntil([&] { return scene.game->IsInitialized(); }));
    EXPECT_TRUE(KesGmControllerBase::IsInitialized());
    ASSERT_TRUE(WaitForPlay());
    EXPECT_EQ(LoadedLevel(), "Level_A");
    EXPECT_EQ(scene.panels.levelText->GetText(), "LEVEL 1");
    EXPECT_EQ(scene.panels.killCount->GetText(), "0");
    // The cover has cleared and hides itself.
    ASSERT_TRUE(RunUntil([&] { return !scene.crossfade->gameObject().ActiveSelf(); }, 2));
}

TEST_F(GameLoopTest, InitializedIsRaisedOnlyOnAChangeAndLateActionsRunAtOnce) {
    Boot();
    std::vector<bool> raised;
    GameController::Initialized.Subscribe([&](bool value) { raised.push_back(value); });
    int early = 0, late = 0;
    // Asked for before the game is ready, so the action is held back; the one asked for later runs
    // inside its own call.
    scene.game->DoAfterInitialized([&] { ++early; });
    EXPECT_EQ(early, 0);
    ASSERT_TRUE(RunUntil([&] { return scene.game->IsInitialized(); }));
    EXPECT_EQ(early, 1);
    EXPECT_EQ(raised, std::vector<bool>{true});
    scene.game->SetIsInitialized(true);
    EXPECT_EQ(raised, std::vector<bool>{true}) << "setting the same value raises nothing";
    scene.game->DoAfterInitialized([&] { ++late; });
    EXPECT_EQ(late, 1);
    // Going to false and back raises the event again, which would run the early action a second
    // time if it were still subscribed.
    scene.game->SetIsInitialized(false);
    scene.game->SetIsInitialized(true);
    EXPECT_EQ(early, 1) << "the early action ran once and unsubscribed";
}

TEST_F(GameLoopTest, CompletionComesARealSecondAfterTheLastCharacterAndTheGameOverPanelAGameSecondLater) {
    Boot();
    ASSERT_TRUE(WaitForPlay());
    Run(0.6);  // the field has found the panel
    // Negative values mean "not happened yet"; the predicate below relies on this to record only
    // the first frame that shows the panel.
    double lastOut = -1, completed = -1, panelOpened = -1;
    int64_t completedFrame = -1, panelFrame = -1;
    Field()->AllCharsOutOfField.Subscribe([&] { lastOut = Time::RealtimeSinceStartup(); });
    LevelBehaviour::Completed.Subscribe([&](bool success) {
        EXPECT_TRUE(success);
        completed = Time::RealtimeSinceStartup();
        completedFrame = Time::FrameCount();
    });
    // Tells the two clocks apart: the wait before completion must still last 1 real second, while
    // the game second before the panel takes 2. On the wrong clock they would come out as 2 and 1.
    Time::SetTimeScale(0.5f);  // game time runs at half the real time
    PutEveryoneOut();
    ASSERT_TRUE(RunUntil([&] {
        if (panelOpened < 0 && ActivePanel() == "GameOverPanel") {
            panelOpened = Time::RealtimeSinceStartup();
            panelFrame = Time::FrameCount();
        }
        return panelOpened >= 0;
    }));
    Time::SetTimeScale(1);
    ASSERT_GE(lastOut, 0);
    EXPECT_NEAR(completed - lastOut, 1.0, kStep + 1e-6);
    // A frame, then a game second (two real ones), then the panel change's physics step.
    EXPECT_NEAR(panelOpened - completed, 2.0 + 0.02 + kStep, 2 * kStep + 1e-6);
    // At least one full frame lies between completion and the panel.
    EXPECT_GT(panelFrame, completedFrame + 1);
    // The score varies from game to game, so only its range is checked, and the label is compared
    // with the value the panel was given.
    const int score = scene.panels.gameOver->CurrentParams()->Score;
    EXPECT_GE(score, 100);
    EXPECT_LE(score, 199);
    EXPECT_EQ(scene.panels.scoreText->GetText(), std::to_string(score));
}

TEST_F(GameLoopTest, ThePlayerLevelRisesOnlyWhenTheGameOverPanelHasFinished) {
    Boot();
    ASSERT_TRUE(WaitForPlay());
    Run(0.6);
    PutEveryoneOut();
    // The panel object exists from the moment it opens, which makes this the earliest point to
    // show that completion alone leaves the level unchanged.
    ASSERT_TRUE(RunUntil([] { return FindObjectOfType<GameOverPanel>() != nullptr; }));
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 1) << "not at completion";
    Run(1.0);
    Tap(*scene.panels.claimButton);
    Run(0.5);
    EXPECT_FALSE(scene.panels.claimButton->Interactable()) << "a second press is impossible";
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 1) << "not while the coins fly";
    bool ended = false;
    InGameController::GameEnded.Subscribe([&](bool success) { ended = success; });
    // GameEnded follows once the panel is done with its coins; by then the level has been raised,
    // and the next one loads from the new value.
    ASSERT_TRUE(RunUntil([&] { return ended; }, 10));
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 2);
    ASSERT_TRUE(WaitForPlay());
    EXPECT_EQ(LoadedLevel(), "Level_B");
    EXPECT_EQ(scene.panels.levelText->GetText(), "LEVEL 2");
}

TEST_F(GameLoopTest, QuittingDuringTheGameOverPanelKeepsTheStoredLevel) {
    Boot();
    ASSERT_TRUE(WaitForPlay());
    Run(0.6);
    PutEveryoneOut();
    ASSERT_TRUE(WaitForPanel("GameOverPanel"));
    engine.Quit();
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 1);
    // The default of 0 differs from the expected 1, so this also proves that the level was really
    // written to the store.
    EXPECT_EQ(ObscuredPrefs::GetInt(StatKeys::PlayerLevel, 0), 1);
}

TEST_F(GameLoopTest, TheFirstLevelIsReportedOnceAtTheEndOfTheFirstGame) {
    int reports = 0;
    KesAnalyticsController::ReportSent.Subscribe(
        [&](const std::string& name, std::optional<float>, const std::optional<AnalyticsParameters>&) {
            // Other reports go through the same event, so only this name is counted.
            if (name == "FirstLevelCompleted") ++reports;
        });
    Boot();
    PlayLevel();
    // The raised player level serves as the sign that the game has ended, as PlayLevel may return
    // earlier.
    ASSERT_TRUE(RunUntil([] { return PlayerData::Instance().PlayerLevel() == 2; }, 10));
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(PlayerData::Instance().FirstLevelCompleted());
    PlayLevel();
    ASSERT_TRUE(RunUntil([] { return PlayerData::Instance().PlayerLevel() == 3; }, 10));
    EXPECT_EQ(reports, 1) << "a later game end reports nothing";
}

TEST_F(GameLoopTest, PausingWritesPendingStatsAndResumingWritesNothing) {
    Boot();
    ASSERT_TRUE(WaitForPlay());
    // Changes the value in memory only; pausing is what writes it, since a paused application may
    // be ended without further notice.
    PlayerData::Instance().SetCurrencyAmount(77);
    EXPECT_NE(ObscuredPrefs::GetInt(StatKeys::CurrencyAmount, 0), 77) << "not written at once";
    engine.SetPaused(true);
    EXPECT_EQ(ObscuredPrefs::GetInt(StatKeys::CurrencyAmount, 0), 77);
    // Taken after the pause has written, so any write on resuming would show as a difference.
    const int64_t writes = Prefs::ChangeCount();
    engine.SetPaused(false);
    EXPECT_EQ(Prefs::ChangeCount(), writes);
}

TEST_F(GameLoopTest, ADamagedStoreStillStartsTheGameOnDefaults) {
    {
        // The inner scope closes the stream, so the bytes are on disk before boot opens the store.
        std::ofstream garbage(Prefs::DatabasePath(data.Path()), std::ios::binary);
        garbage << std::string(4096, '\x5a');
    }
    Boot();
    ASSERT_TRUE(WaitForPlay());
    // An unreadable store must neither stop the boot nor leave odd values behind: the game starts
    // at level 1 with no money.
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 1);
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 0);
}

TEST_F(GameLoopTest, EachLevelHoldsTheDefaultWeaponWhileItPlaysAndPutsEveryWeaponAwayWhenComplete) {
    Boot();
    ASSERT_TRUE(WaitForPlay());
    Run(0.6);
    WeaponController* weapons = FindObjectOfType<WeaponController>();
    ASSERT_NE(weapons, nullptr) << "the level brings its weapons";
    ASSERT_NE(weapons->CurrentWeapon(), nullptr);
    // The default weapon is the first in the list, and it is held without any button being
    // pressed.
    EXPECT_EQ(weapons->CurrentWeapon(), weapons->Weapons().front().Get());
    EXPECT_TRUE(weapons->CurrentWeapon()->gameObject().ActiveSelf());
    EXPECT_EQ(scene.panels.inGame->CooldownShower, scene.panels.weaponBar.cooldown);
    const auto& buttons = scene.panels.weaponBar.controller->Elements();
    ASSERT_FALSE(buttons.empty()) << "the bar is built for the level";

    // Another weapon picked, then the level ends: nothing is held on the game-over panel.
    WeaponUIElement::ButtonClicked.Raise(*weapons->Weapons()[1]->Data);
    // The raised event stands in for a press on the weapon bar and carries the data of the second
    // weapon, which is then the one held.
    EXPECT_EQ(weapons->CurrentWeapon(), weapons->Weapons()[1].Get());
    PutEveryoneOut();
    ASSERT_TRUE(RunUntil([] { return FindObjectOfType<GameOverPanel>() != nullptr; }));
    // Checks all the weapons and not just the default one, because the weapon held at the end was
    // the second.
    for (const auto& weapon : weapons->Weapons()) EXPECT_FALSE(weapon->gameObject().ActiveSelf());
    for (const auto& button : buttons) {
        // The list was taken while the level played, so this also shows that its buttons outlive
        // the level; they stay, but can no longer be pressed.
        ASSERT_TRUE(button);
        for (Button* b : button->gameObject().GetComponentsInChildren<Button>(true))
            EXPECT_FALSE(b->Interactable());
    }
}
