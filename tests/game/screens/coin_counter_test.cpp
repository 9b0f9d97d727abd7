// The coin counter: it counts to each new balance within a second, overlapping counts end on the
// newest balance without ever running backwards, and a shake starts again from upright.
#include "game/screens/currency_element.h"

#include <gtest/gtest.h>

#include "data/player_data.h"
#include "data/stats/player_stats.h"
#include "game/flow/game_controller.h"
#include "platform/core/settings.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

// The text sits inside the container and the container inside the bar. Members are initialised in
// the order they are declared, so bar has to stay above container, and container above text.
class CoinCounterTest : public EngineTest {
protected:
    TempFolder data;
    GameObject& bar = GameObject::CreateWith<RectTransform>("CoinBar");
    GameObject& container = GameObject::CreateWith<RectTransform>("Container", &bar.transform());
    Text& text = GameObject::CreateWith<RectTransform>("Amount", &container.transform()).AddComponent<Text>();
    CurrencyElement* counter = nullptr;

    // The data folder and the salt are set before the player data is first touched here. The
    // balance is 100 before the counter is added, so the frame at the end already shows a settled
    // 100.
    void SetUp() override {
        Settings::Set("data.dir", data.Path());
        Settings::Set("prefs.obscuredSalt", "coin-counter-test-salt-0123456789");
        PlayerStats::Initialize(PlayerData::Stats());
        PlayerData::Instance().SetCurrencyAmount(100);
        counter = &bar.AddComponent<CurrencyElement>(
            CurrencyElement::Definition{.currencyText = &text, .coinContainer = &container.transform()});
        engine.Step(kFrame);
    }
    void TearDown() override { Settings::Reset(); }
    // Adds to the stored balance, not to the number on show, so payments made during a count add
    // up in full; a negative amount is a purchase.
    static void Pay(int coins) {
        PlayerData::Instance().SetCurrencyAmount(PlayerData::Instance().CurrencyAmount() + coins);
    }
};

}  // namespace

TEST_F(CoinCounterTest, ItCountsToTheNewBalanceWithinASecondAndStaysThere) {
    EXPECT_EQ(text.GetText(), "100");
    Pay(5);
    engine.Step(kFrame);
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
    // The second payment comes at 0.25 s and the purchase at 0.375 s, both inside the first
    // one-second count: 100 + 5 + 5 - 30 = 80.
    Pay(5);
    engine.RunFor(0.25, kFrame);
    Pay(5);
    engine.RunFor(0.125, kFrame);
    Pay(-30);  // a purchase
    engine.RunFor(3.0, kFrame);
    EXPECT_EQ(text.GetText(), "80");
    EXPECT_EQ(counter->CurrentCoin(), 80);
}

TEST_F(CoinCounterTest, ChangesThatComeWhileItCountsNeverSendTheNumberBack) {
    struct Change {
        double at;  // seconds after the first
        int coins;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        int end;
    };
    const std::vector<Case> cases = {
        {"two kills 0.3 s apart", {{0, 5}, {0.3, 5}}, 110},
        {"a burst of kills", {{0, 5}, {0.1, 5}, {0.2, 5}, {0.35, 5}, {0.5, 5}, {0.55, 5}, {0.9, 5}}, 135},
        {"two purchases", {{0, -30}, {0.25, -40}}, 30},
        {"the score after a kill", {{0, 5}, {0.6, 150}}, 255},
    };
    for (const Case& c : cases) {
        // The cases share one counter, so the balance left by the case before, such as 110, has to
        // count back to 100 first.
        PlayerData::Instance().SetCurrencyAmount(100);
        engine.RunFor(2.0, kFrame);  // settled on 100
        ASSERT_EQ(text.GetText(), "100");
        const double start = Time::RealtimeSinceStartup();
        // The sign lets one check serve both directions: in a falling case 70 then 65 gives (-5) *
        // (-1) = 5 and passes, while 65 then 70 gives -5 and fails.
        const int direction = c.end > 100 ? 1 : -1;
        int shown = 100;
        size_t next = 0;
        while (Time::RealtimeSinceStartup() - start < 2.5) {
            // Pays whatever has fallen due before the frame is stepped; with steps of 1/64 s the
            // change at 0.3 s goes in at 20/64 = 0.3125 s. The 1e-9 keeps rounding in the clock
            // from putting a change off by a frame.
            while (next < c.changes.size() &&
                   Time::RealtimeSinceStartup() - start >= c.changes[next].at - 1e-9)
                Pay(c.changes[next++].coins);
            engine.Step(1.0 / 64);
            const int now = std::stoi(text.GetText());
            EXPECT_GE((now - shown) * direction, 0) << c.what << ": " << shown << " then " << now << " at "
                                                    << Time::RealtimeSinceStartup() - start << " s";
            shown = now;
        }
        EXPECT_EQ(shown, c.end) << c.what;
        EXPECT_EQ(counter->CurrentCoin(), c.end) << c.what;
    }
}

TEST_F(CoinCounterTest, AFailedPurchaseShakesItAgainFromUpright) {
    GameController::InsufficientFundOccured.Raise();
    engine.Step(0.05);
    const float tilted = container.transform().LocalEulerAngles().z;
    EXPECT_NE(tilted, 0.0f);
    // No frame runs between this raise and the check, so the restart has to set its first tilt of
    // 5 degrees at once, from upright and not on top of the tilt left by the first shake.
    GameController::InsufficientFundOccured.Raise();
    EXPECT_NEAR(container.transform().LocalEulerAngles().z, 5.0f, 1e-3) << "restarted from the top";
    engine.RunFor(0.5, 0.05);
    EXPECT_EQ(container.transform().LocalRotation(), Quaternions::Identity);
}
