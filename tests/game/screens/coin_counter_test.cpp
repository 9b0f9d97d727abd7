// The coin counter: it counts to each new balance within a second, overlapping counts end on the
// newest balance, and a shake starts again from upright.
#include "game/screens/currency_element.h"

#include <gtest/gtest.h>

#include "data/player_data.h"
#include "data/stats/player_stats.h"
#include "game/flow/game_controller.h"
#include "platform/core/settings.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

// Changes the player's balance, or raises the failed purchase event, and reads what the counter
// does to its text and container. SetUp stores a balance of 100 before the counter is added, so it
// starts from a settled number. Settings and player data are shared by the whole process, which is
// why each test sets them up anew and clears the settings afterwards.
class CoinCounterTest : public EngineTest {
protected:
    TempFolder data;
    GameObject& bar = GameObject::CreateWith<RectTransform>("CoinBar");
    GameObject& container = GameObject::CreateWith<RectTransform>("Container", &bar.transform());
    Text& text = GameObject::CreateWith<RectTransform>("Amount", &container.transform()).AddComponent<Text>();
    CurrencyElement* counter = nullptr;

    void SetUp() override {
        // The folder and salt have to be set before the stats are initialized on the next lines.
        Settings::Set("data.dir", data.Path());
        Settings::Set("prefs.obscuredSalt", "coin-counter-test-salt-0123456789");
        PlayerStats::Initialize(PlayerData::Stats());
        PlayerData::Instance().SetCurrencyAmount(100);
        counter = &bar.AddComponent<CurrencyElement>(
            CurrencyElement::Definition{.currencyText = &text, .coinContainer = &container.transform()});
        engine.Step(kFrame);
    }
    void TearDown() override { Settings::Reset(); }
    // Adds to the current balance; a negative amount is a purchase.
    static void Pay(int coins) {
        PlayerData::Instance().SetCurrencyAmount(PlayerData::Instance().CurrencyAmount() + coins);
    }
};

}  // namespace

TEST_F(CoinCounterTest, ItCountsToTheNewBalanceWithinASecondAndStaysThere) {
    EXPECT_EQ(text.GetText(), "100");
    Pay(5);
    engine.Step(kFrame);
    // One frame into the count the text must be strictly between the two balances, so 101 to 104.
    const int shown = std::stoi(text.GetText());
    EXPECT_GT(shown, 100);
    EXPECT_LT(shown, 105) << "counting, not jumping";
    engine.RunFor(1.0, kFrame);
    EXPECT_EQ(text.GetText(), "105");
    EXPECT_EQ(counter->CurrentCoin(), 105);
    engine.RunFor(2.0, kFrame);
    EXPECT_EQ(text.GetText(), "105");
}

TEST_F(CoinCounterTest, OverlappingCountsEndOnTheNewestBalance) {
    Pay(5);
    engine.RunFor(0.25, kFrame);
    Pay(5);
    engine.RunFor(0.125, kFrame);
    // Each change comes before the previous count's second is over. The balance goes 105, 110, 80,
    // and an older count left running could end on 105 or 110.
    Pay(-30);  // a purchase
    engine.RunFor(3.0, kFrame);
    EXPECT_EQ(text.GetText(), "80");
    EXPECT_EQ(counter->CurrentCoin(), 80);
}

TEST_F(CoinCounterTest, AFailedPurchaseShakesItAgainFromUpright) {
    GameController::InsufficientFundOccured.Raise();
    engine.Step(0.05);
    const float tilted = container.transform().LocalEulerAngles().z;
    EXPECT_NE(tilted, 0.0f);
    GameController::InsufficientFundOccured.Raise();
    // No step lies between, so the second Raise itself must set the 5 degrees.
    EXPECT_NEAR(container.transform().LocalEulerAngles().z, 5.0f, 1e-3) << "restarted from the top";
    engine.RunFor(0.5, 0.05);
    // Compared exactly: the shake has to end on the identity rotation, with no small tilt left to
    // add up.
    EXPECT_EQ(container.transform().LocalRotation(), Quaternions::Identity);
}
