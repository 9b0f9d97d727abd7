// The in-game and game-over panels in the game's scene: kills pay 5 coins each, once, in one
// flight after another, also when the panel closes with flights still owed; the game-over panel
// counts its score down, pays it when its first coin lands and finishes a game second after the
// last; only game-over parameters open it; no payment carries the balance past the top of its
// range; closing a panel raises its Closed once; the score is grouped with the locale's separator.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <functional>

#include "game/screens/game_over_panel.h"
#include "game/screens/in_game_panel.h"
#include "game/support/game_fixture.h"
#include "platform/device/number_format.h"
#include "toolkit/navigation/panel_manager.h"

namespace {

class GameScreensTest : public GameTest {
protected:
    // The locale the scores are written in; C groups with ",", whatever the machine's locale.
    virtual const char* NumberLocale() const { return "C"; }

    void SetUp() override {
        if (!NumberFormat::OfLocale(NumberLocale()))
            GTEST_SKIP() << NumberLocale() << " is not installed (scripts/install-deps makes it)";
        ::setenv("LC_ALL", NumberLocale(), 1);
        GameTest::SetUp();
        RegisterLevels({"A", "B"}, 3);
        Boot();
        ASSERT_TRUE(WaitForPlay());
        Run(0.6);  // the field has found the panel
    }
    static int Coins() { return PlayerData::Instance().CurrencyAmount(); }
    InGamePanel& Panel() { return *scene.panels.inGame; }
};

}  // namespace

TEST_F(GameScreensTest, ThreeKillsInOneFramePayFifteenCoinsInThreeFlights) {
    std::vector<int> payments;
    int previous = Coins();
    // Storing differences tells three payments of 5 from a single one of 15, which a final balance
    // alone could not.
    const EventSubscription watch = PlayerData::Stats().At("CurrencyAmount").Changed.Subscribe([&] {
        payments.push_back(Coins() - previous);
        previous = Coins();
    });
    const Vector3 at{1, 0, 1};
    // No step runs between the three calls, so they fall in one frame: the first reward leaves the
    // queue for its flight and two stay behind.
    for (int i = 0; i < 3; ++i) Panel().OnMoneyEarned(at);
    EXPECT_TRUE(Panel().MoneyAnimsPlaying());
    EXPECT_EQ(Panel().QueuedRewards(), 2u) << "the first flight started at once";
    EXPECT_EQ(scene.panels.combo->ComboCount(), 3);
    Run(0.7);
    EXPECT_EQ(payments, std::vector<int>{5}) << "one flight at a time";
    Run(2.0);
    EXPECT_EQ(payments, (std::vector<int>{5, 5, 5}));
    EXPECT_FALSE(Panel().MoneyAnimsPlaying());
    // The handler holds references to locals of this test, so it must be gone before they are.
    PlayerData::Stats().At("CurrencyAmount").Changed.Unsubscribe(watch);
}

TEST_F(GameScreensTest, KillsStillOwedWhenThePanelClosesArePaidOnce) {
    const int before = Coins();
    for (int i = 0; i < 4; ++i) Panel().OnMoneyEarned({0, 0, 0});
    Run(0.1);  // the first flight is in the air, three wait
    Nav::Panel()->Close();
    // Read with no step after Close, so the payout happens inside the call: one kill in the air
    // and three waiting, 4 x 5 = 20.
    EXPECT_EQ(Coins(), before + 20) << "every kill pays, without its flight";
    Run(3.0);
    EXPECT_EQ(Coins(), before + 20) << "the flight cut short pays nothing more when it lands";
    Nav::Panel()->Open(GameContentTypes::InGamePanel);
    EXPECT_EQ(Panel().QueuedRewards(), 0u);
    EXPECT_FALSE(Panel().MoneyAnimsPlaying());
    // One more kill brings 20 to 25, which needs the closing to have left no flight marked as
    // playing.
    Panel().OnMoneyEarned({0, 0, 0});
    Run(1.0);
    EXPECT_EQ(Coins(), before + 25) << "payouts go on after the panel opened again";
}

TEST_F(GameScreensTest, OpeningShowsTheLevelAndNoKills) {
    // A count other than 0 before the closing makes the "0" below prove that opening resets it.
    Panel().UpdateKillCount(7);
    Nav::Panel()->Close();
    PlayerData::Instance().SetPlayerLevel(12);
    Nav::Panel()->Open(GameContentTypes::InGamePanel);
    EXPECT_EQ(scene.panels.levelText->GetText(), "LEVEL 12");
    EXPECT_EQ(scene.panels.killCount->GetText(), "0");
    EXPECT_TRUE(scene.panels.weaponBar.scrollView->ActiveSelf());
    EXPECT_FALSE(scene.panels.combo->ComboCount());
}

TEST_F(GameScreensTest, TheClaimButtonCountsTheScoreDownPaysItOnceAndFinishesAfterTheLastCoin) {
    Nav::Panel()->Close();
    Run(0.1);
    int completed = 0, nextLevel = 0;
    GameOverPanel::NextLevelButtonClicked.Subscribe([&] { ++nextLevel; });
    auto params = std::make_shared<GameOverPanelParams>(true, 1450, [&] { ++completed; });
    Nav::Panel()->Open(params);
    GameOverPanel& panel = *scene.panels.gameOver;
    EXPECT_EQ(scene.panels.scoreText->GetText(), "1.450");
    EXPECT_TRUE(scene.panels.claimButton->IsActiveAndEnabled());
    EXPECT_FALSE(scene.panels.retryButton->IsActiveAndEnabled()) << "each layout holds only its own button";
    const int before = Coins();
    // Seconds after this tap: at 0.5 the score is falling, at 1.25 it reads 0 with nothing paid,
    // at 2.25 all 1450 is paid, and by 4.25 the completion has run.
    Tap(*scene.panels.claimButton);
    Run(0.5);
    EXPECT_FALSE(scene.panels.claimButton->Interactable());
    EXPECT_NE(scene.panels.scoreText->GetText(), "1.450") << "counting down";
    Tap(*scene.panels.claimButton);  // no second press
    Run(0.75);
    EXPECT_EQ(scene.panels.scoreText->GetText(), "0");
    EXPECT_EQ(Coins(), before) << "the coins are still in the air";
    Run(1.0);
    EXPECT_EQ(Coins(), before + 1450) << "the whole score when the first coin lands";
    EXPECT_EQ(completed, 0);
    Run(2.0);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(nextLevel, 1);
    EXPECT_EQ(Coins(), before + 1450);
    EXPECT_EQ(panel.CurrentParams(), params);
}

TEST_F(GameScreensTest, ADefeatShowsTheRetryButtonAndAScoreOfMinusOneIsDrawnAndPaid) {
    Nav::Panel()->Close();
    Run(0.1);
    int retries = 0;
    GameOverPanel::RetryButtonClicked.Subscribe([&] { ++retries; });
    auto params = std::make_shared<GameOverPanelParams>(false, -1, nullptr);
    Nav::Panel()->Open(params);
    EXPECT_FALSE(scene.panels.claimButton->IsActiveAndEnabled());
    ASSERT_TRUE(scene.panels.retryButton->IsActiveAndEnabled());
    // The panel writes the drawn score back into the shared parameters, so the test can read it
    // here: a multiple of 10 from 1000 to 1990.
    EXPECT_GE(params->Score, 1000);
    EXPECT_LE(params->Score, 1990);
    EXPECT_EQ(params->Score % 10, 0);
    const int before = Coins();
    Tap(*scene.panels.retryButton);
    Run(5.0);
    EXPECT_EQ(Coins(), before + params->Score);
    EXPECT_EQ(retries, 1);
}

TEST_F(GameScreensTest, ParametersOfAnotherKindLeaveTheGameOverPanelClosed) {
    Nav::Panel()->Close();
    Run(0.1);
    // The content type is the right one but the object is a plain PanelParams, so the class of the
    // parameters decides, not their name.
    Nav::Panel()->Open(std::make_shared<PanelParams>(GameContentTypes::GameOverPanel));
    EXPECT_FALSE(scene.panels.gameOver->gameObject().ActiveSelf());
    EXPECT_EQ(scene.panels.gameOver->CurrentParams(), nullptr);
}

// A balance near the top of its range stops there whatever pays into it; a sum past 32 bits used
// to wrap round to a negative balance, which the stat then read as 0.
TEST_F(GameScreensTest, NoPaymentCarriesTheBalancePastTheTopOfItsRange) {
    struct Case {
        const char* payment;
        int32_t before;
        std::function<void()> pay;
    };
    const Case cases[] = {
        {"a kill's coin flight", INT32_MAX,
         [&] {
             Panel().OnMoneyEarned({0, 0, 0});
             Run(1.0);
         }},
        {"a kill's coin flight just below the top", INT32_MAX - 2,
         [&] {
             Panel().OnMoneyEarned({0, 0, 0});
             Run(1.0);
         }},
        {"kills still owed when the panel closes", INT32_MAX - 7,
         [&] {
             for (int i = 0; i < 4; ++i) Panel().OnMoneyEarned({0, 0, 0});
             Run(0.1);
             Nav::Panel()->Close();
             Run(0.1);
         }},
        {"the game-over claim", INT32_MAX - 1000,
         [&] {
             Nav::Panel()->Open(std::make_shared<GameOverPanelParams>(true, 1450, nullptr));
             Tap(*scene.panels.claimButton);
             Run(3.0);
         }},
    };
    for (const Case& c : cases) {
        PlayerData::Instance().SetCurrencyAmount(c.before);
        c.pay();
        EXPECT_EQ(Coins(), INT32_MAX) << c.payment;
    }
}

// The game's panels report their own close; the panel manager used to report it a second time.
TEST_F(GameScreensTest, ClosingAGamePanelRaisesItsClosedOnce) {
    Nav::Panel()->Close();
    Run(0.1);
    struct Case {
        ContentBase* view;
        std::shared_ptr<PanelParams> params;
    };
    const Case cases[] = {
        {scene.panels.loading, std::make_shared<PanelParams>(GameContentTypes::LoadingPanel)},
        {scene.panels.inGame, std::make_shared<PanelParams>(GameContentTypes::InGamePanel)},
        {scene.panels.gameOver, std::make_shared<GameOverPanelParams>(true, 100, nullptr)},
    };
    for (const Case& c : cases) {
        int closed = 0;
        const EventSubscription watch = c.view->Closed.Subscribe([&](bool) { ++closed; });
        Nav::Panel()->Open(c.params);
        Run(0.1);
        Nav::Panel()->Close();
        Run(0.1);
        EXPECT_EQ(closed, 1) << c.params->ContentType;
        c.view->Closed.Unsubscribe(watch);
    }
}

namespace {

// The same scene with the player's locale French.
class FrenchGameScreensTest : public GameScreensTest {
protected:
    const char* NumberLocale() const override { return "fr_FR.UTF-8"; }
};

}  // namespace

// The score groups with the locale's own separator, a narrow no-break space in French; only a
// "," would have become a point.
TEST_F(FrenchGameScreensTest, TheScoreIsGroupedWithTheLocalesSeparator) {
    Nav::Panel()->Close();
    Run(0.1);
    Nav::Panel()->Open(std::make_shared<GameOverPanelParams>(true, 1450, nullptr));
    EXPECT_EQ(scene.panels.scoreText->GetText(), "1\u202f450");
}
