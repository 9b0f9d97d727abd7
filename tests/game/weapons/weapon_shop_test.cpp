// The shop in the game's scene, tapped as a player taps it: a price the balance cannot pay shakes
// the coin counter with the "not enough coins" sound and buys nothing; one it can pay buys, pops
// its button and rings, and the counter counts down.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game/flow/game_controller.h"
#include "game/support/game_fixture.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "platform/audio/audio.h"

namespace {

// Drives one purchase through the booted game scene, from the tap on the button to the coins, the
// sounds and the counter on screen. The audio system is made after the base fixture's set-up and
// freed before its tear-down, and it opens no scene of its own: it only records the names of the
// sounds played. That record grows through the whole test, so a sound that must be absent has to
// be checked before the step that plays it.
class WeaponShopTest : public GameTest {
protected:
    std::unique_ptr<AudioSystem> audio;
    void SetUp() override {
        GameTest::SetUp();
        audio = std::make_unique<AudioSystem>();
    }
    void TearDown() override {
        audio.reset();
        GameTest::TearDown();
    }
    bool Heard(const std::string& name) const {
        const auto& played = audio->Played();
        return std::find(played.begin(), played.end(), name) != played.end();
    }
    // The bar's button of the cheapest weapon for sale.
    WeaponUIElement* ForSale() const {
        WeaponUIElement* cheapest = nullptr;
        // Null elements and those with a missing or hidden buy button are skipped. The strict
        // comparison keeps the first of equally priced weapons, and the result stays null when
        // nothing is for sale.
        for (const auto& element : scene.panels.weaponBar.controller->Elements()) {
            Transform* buy = element ? element->transform().Find("BuyButton") : nullptr;
            if (buy && buy->gameObject().ActiveInHierarchy() &&
                (!cheapest || element->Weapon()->Cost < cheapest->Weapon()->Cost))
                cheapest = element.Get();
        }
        return cheapest;
    }
};

}  // namespace

TEST_F(WeaponShopTest, AnUnpaidPriceShakesTheCounterWithItsSoundAndAPaidOneBuysPopsAndRings) {
    RegisterLevels({"A"}, 2);
    GameSceneDefinition definition{.levelList = kList};
    definition.start.playerLevel = 3;
    definition.start.coins = 20;
    Boot(definition);
    ASSERT_TRUE(WaitForPlay());
    Run(0.5);
    WeaponUIElement* element = ForSale();
    ASSERT_NE(element, nullptr);
    const int32_t cost = element->Weapon()->Cost;
    // The first tap proves something only if the 20 starting coins fall short.
    ASSERT_GT(cost, 20);
    Button& buy = *element->transform().Find("BuyButton")->gameObject().GetComponent<Button>();
    int shakes = 0;
    const EventSubscription shaken = GameController::InsufficientFundOccured.Subscribe([&] { ++shakes; });

    Tap(buy);
    // Short enough to look while the counter is still tilted; half a second later it must be back
    // at exactly no rotation.
    Run(0.05);
    EXPECT_EQ(shakes, 1);
    EXPECT_NE(scene.panels.coins.element->CoinContainer()->LocalEulerAngles().z, 0.0f)
        << "the counter shakes";
    EXPECT_TRUE(Heard(SoundNames::kNoCoins));
    EXPECT_TRUE(Heard(SoundNames::kClick));
    EXPECT_FALSE(Heard(SoundNames::kPurchase));
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 20);
    EXPECT_TRUE(buy.gameObject().ActiveInHierarchy()) << "still for sale";
    Run(0.5);
    EXPECT_EQ(scene.panels.coins.element->CoinContainer()->LocalRotation(), Quaternions::Identity);

    // The price plus 40 leaves 40 whatever the weapon costs: at a price of 100, 140 - 100 = 40.
    PlayerData::Instance().SetCurrencyAmount(cost + 40);
    Run(1.5);
    Tap(buy);
    Run(WeaponUIElement::PopSeconds * 0.3);
    EXPECT_GT(element->transform().LocalScale().x, 1.1f) << "the bought button pops";
    EXPECT_TRUE(Heard(SoundNames::kPurchase));
    EXPECT_EQ(shakes, 1) << "a paid price does not shake";
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 40);
    Run(1.5);
    EXPECT_FLOAT_EQ(element->transform().LocalScale().x, 1.0f);
    EXPECT_EQ(scene.panels.coins.text->GetText(), "40") << "the counter counted down";
    // The handler holds a reference to the local `shakes`, so it must go before the test returns.
    GameController::InsufficientFundOccured.Unsubscribe(shaken);
}
