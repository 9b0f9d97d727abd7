// The weapon bar: one button per definition in level order, locked, for sale and owned states,
// purchases, rebuilding, the scroll back to the held weapon, and the look of a price the balance
// cannot pay. The bar is built from the shipped button template.
#include <gtest/gtest.h>

#include "game/weapons/ui/weapon_bar_builder.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_controller.h"
#include "platform/core/engine.h"
#include "weapon_test_support.h"

namespace {

// Four weapon definitions feed one bar, and the tests read that bar back part by part. A test
// first sets level, balance and owned weapons on the player, then calls Open, which builds the bar
// once and has its controller make fresh buttons from that data. Buttons are then reached by their
// place in level order and by child path, clicked through the engine, and checked against both the
// stored player data and the ids that ButtonClicked reported. Anything fetched from a button is
// good only until the next Open, which replaces the buttons.
class WeaponBarTest : public WeaponDataFixture {
protected:
    std::shared_ptr<WeaponData> bazooka, katana, grenade, dynamite;
    WeaponBar bar;
    std::vector<int32_t> clicked;
    EventSubscription clicks = 0;

    // Neither the order of adding here nor the order of the names is the level order (1, 2, 3, 5
    // for bazooka, katana, grenade, dynamite), so a bar that skipped the sorting would show.
    WeaponBarTest() {
        bazooka = AddWeapon("Bazooka", Definition(1, 0.8f, 1, 0, -1));
        dynamite = AddWeapon("Dynamite", Definition(4, 1, 5, 400, 10));
        katana = AddWeapon("Katana", Definition(2, 0.3f, 2, 150, 30));
        grenade = AddWeapon("Grenade", Definition(3, 0.9f, 3, 250, 10));
        clicks = WeaponUIElement::ButtonClicked.Subscribe(
            [this](const WeaponData& d) { clicked.push_back(d.Id); });
    }
    // ButtonClicked is static and outlives the fixture, while its handler holds `this`: left
    // subscribed, a later test's click would write into a dead vector.
    ~WeaponBarTest() override { WeaponUIElement::ButtonClicked.Unsubscribe(clicks); }

    void Open() {
        // Later calls keep the same canvas and bar and only initialize the controller again, as a
        // new level does.
        if (!bar.controller) {
            GameObject& canvas = GameObject::CreateWith<RectTransform>("Canvas");
            canvas.AddComponent<Canvas>();
            bar = BuildWeaponBar(canvas.transform());
        }
        bar.controller->Initialize();
        // Gives the work put off to later frames time to finish, such as the highlight, which
        // follows a pick by a physics step.
        engine.RunFor(0.1, kFrame);
    }
    // Bounds-checked: an index past the last button throws instead of reading beyond the list.
    WeaponUIElement& Element(size_t i) { return *bar.controller->Elements().at(i); }
    GameObject& Part(size_t i, const char* path) {
        Transform* part = Element(i).transform().Find(path);
        // A child renamed or moved in the button template ends the test with the path in the
        // message, not with a null pointer.
        if (!part) throw std::logic_error(std::string("no part ") + path);
        return part->gameObject();
    }
    template <typename T>
    T& Get(size_t i, const char* path) {
        return *Part(i, path).GetComponent<T>();
    }
    // The highlight is switched by enabling the image component, so the active state of its object
    // says nothing here.
    bool Highlighted(size_t i) { return Get<Image>(i, "Selection").Enabled(); }
    std::string TextOf(size_t i, const char* path) { return Get<Text>(i, path).GetText(); }
    Button& SelectButton(size_t i) { return Get<Button>(i, "Slot"); }
    Button& BuyButton(size_t i) { return Get<Button>(i, "BuyButton"); }
    // The button lies whole within the bar's scroll area, on screen.
    bool Shows(size_t i) {
        const UiRect view = ScreenRectOf(dynamic_cast<RectTransform&>(bar.scroll->transform()));
        const UiRect button = ScreenRectOf(dynamic_cast<RectTransform&>(Element(i).transform()));
        // Only x is compared, since the bar scrolls sideways. Half a pixel is allowed for
        // rounding: with the area's left edge at 0, a button starting at -0.4 still counts as
        // whole and one at -0.6 does not.
        return button.min.x >= view.min.x - 0.5f && button.max.x <= view.max.x + 0.5f;
    }
    static UiRect ScreenRectOf(const RectTransform& rect) {
        // Two opposite corners are enough while the bar is neither rotated nor mirrored; otherwise
        // min and max would no longer be the lowest and highest points.
        const Vector3 a = rect.TransformPoint({rect.Rect().min, 0}),
                      b = rect.TransformPoint({rect.Rect().max, 0});
        return {{a.x, a.y}, {b.x, b.y}};
    }
    // The player drags the bar to its far end.
    void DragToTheEnd() {
        // Far more than four buttons can span, so Clamp decides where the content stops: at the
        // end that shows the last button.
        bar.scroll->Content()->SetAnchoredPosition({-10000, 0});
        bar.scroll->Clamp();
    }
};

}  // namespace

TEST_F(WeaponBarTest, EveryWeaponShowsInLevelOrderLockedForSaleOrOwned) {
    player.SetPlayerLevel(3);
    player.SetOpenWeapons({{1, -1}, {3, 7}, {99, 5}});  // 99 has no definition: left alone
    Open();

    ASSERT_EQ(bar.controller->Elements().size(), 4u);
    const int32_t order[] = {1, 2, 3, 4};
    for (size_t i = 0; i < 4; ++i) {
        // Index and id differ by one in this fixture: index 2 is the grenade with id 3. The tests
        // below rely on it.
        EXPECT_EQ(Element(i).Weapon()->Id, order[i]);
        EXPECT_EQ(Get<Image>(i, "Icon").GetSprite(), Element(i).Weapon()->Sprite);
        EXPECT_EQ(Highlighted(i), i == 0);
    }
    // The default: owned for ever.
    EXPECT_TRUE(Part(0, "Amount/Infinity").ActiveSelf());
    EXPECT_FALSE(Get<Text>(0, "Amount/Count").Enabled());
    EXPECT_FALSE(Get<Image>(0, "Greyed").Enabled());
    EXPECT_FALSE(Part(0, "BuyButton").ActiveSelf());
    // Unlocked, not owned: the price and the buy button over a greyed icon.
    EXPECT_FALSE(Part(1, "LockBadge").ActiveSelf());
    EXPECT_TRUE(Part(1, "BuyButton").ActiveSelf());
    EXPECT_EQ(TextOf(1, "BuyButton/Cost"), "150");
    EXPECT_TRUE(Get<Image>(1, "Greyed").Enabled());
    EXPECT_FALSE(Part(1, "Amount").ActiveSelf());
    // Owned with shots left.
    EXPECT_TRUE(Part(2, "Amount").ActiveSelf());
    EXPECT_FALSE(Part(2, "Amount/Infinity").ActiveSelf());
    EXPECT_EQ(TextOf(2, "Amount/Count"), "7");
    EXPECT_FALSE(Part(2, "BuyButton").ActiveSelf());
    // Above the player's level: the badge with the unlock level.
    EXPECT_TRUE(Part(3, "LockBadge").ActiveSelf());
    EXPECT_EQ(TextOf(3, "LockBadge/Level"), " Level 5");
    EXPECT_FALSE(SelectButton(3).Interactable());
    EXPECT_FALSE(Part(3, "BuyButton").ActiveSelf());
    EXPECT_FALSE(Part(3, "Amount").ActiveSelf());
    EXPECT_TRUE(Get<Image>(3, "Greyed").Enabled());

    // Showing the bar must not rewrite what the player owns, so the entry without a definition is
    // still stored after the buttons are built.
    EXPECT_EQ(StoredWeapons(), "1:-1,3:7,99:5");
}

TEST_F(WeaponBarTest, ABalanceEqualToThePriceBuysAndOneCoinLessDoesNot) {
    // The grenade costs 250: 249 is refused and stays whole, 250 leaves 0, and 251 leaves 1.
    const struct {
        int32_t coins;
        bool buys;
        int32_t left;
    } cases[] = {{249, false, 249}, {250, true, 0}, {251, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coins);
        // All cases share one fixture, so each puts back level, weapons, balance and recorded
        // clicks. Without that, the grenade bought with 250 coins would still be owned in the 251
        // case.
        player.SetPlayerLevel(3);
        player.SetOpenWeapons({{1, -1}});
        player.SetCurrencyAmount(c.coins);
        clicked.clear();
        Open();
        Click(engine, BuyButton(2));
        engine.RunFor(0.1, kFrame);
        EXPECT_EQ(player.CurrencyAmount(), c.left);
        // Stored entries read id:shots. The purchase adds the 10 shots of the grenade's definition
        // and leaves the default's -1 as it was.
        EXPECT_EQ(StoredWeapons(), c.buys ? "1:-1,3:10" : "1:-1");
        EXPECT_EQ(Part(2, "BuyButton").ActiveSelf(), !c.buys);
        EXPECT_EQ(Part(2, "Amount").ActiveSelf(), c.buys);
        // A purchase also counts as a pick and raises ButtonClicked once; a refused one raises
        // nothing, so the held weapon stays.
        EXPECT_EQ(clicked, c.buys ? std::vector<int32_t>{3} : std::vector<int32_t>{});
        EXPECT_EQ(Highlighted(2), c.buys);
        EXPECT_EQ(Highlighted(0), !c.buys);
    }
}

TEST_F(WeaponBarTest, ABoughtWeaponShowsItsShotsAndIsSelectedAtOnce) {
    player.SetPlayerLevel(3);
    player.SetCurrencyAmount(1000);
    Open();
    Click(engine, BuyButton(2));
    EXPECT_EQ(TextOf(2, "Amount/Count"), "10");
    EXPECT_TRUE(Get<Text>(2, "Amount/Count").Enabled());
    EXPECT_FALSE(Get<Image>(2, "Greyed").Enabled());
    EXPECT_EQ(clicked, std::vector<int32_t>{3});
    // The highlight moves one physics step later.
    EXPECT_FALSE(Highlighted(0));
    engine.RunFor(0.05, kFrame);
    EXPECT_TRUE(Highlighted(2));
    // Owned now: its select button picks it, a second buy is not offered.
    Click(engine, SelectButton(2));
    // The first 3 came from the purchase, the second from the select button. The balance of 750 is
    // 1000 less a single 250, so picking an owned weapon costs nothing.
    EXPECT_EQ(clicked, (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(player.CurrencyAmount(), 750);
}

TEST_F(WeaponBarTest, OnlyOwnedWeaponsArePickedAndThePickMovesTheHighlight) {
    player.SetPlayerLevel(3);
    player.SetOpenWeapons({{1, -1}, {2, 5}});
    Open();
    Click(engine, SelectButton(3));  // locked
    Click(engine, SelectButton(2));  // for sale
    EXPECT_TRUE(clicked.empty());
    EXPECT_TRUE(Highlighted(0));

    Click(engine, SelectButton(1));
    EXPECT_EQ(clicked, std::vector<int32_t>{2});
    EXPECT_FALSE(Highlighted(0));
    engine.RunFor(0.05, kFrame);
    EXPECT_TRUE(Highlighted(1));

    // The controller went back to the default weapon.
    WeaponController::SelectedWeaponReset.Raise();
    // No frame runs between the event and this check: a reset highlights the default at once,
    // unlike a pick, which waits for a physics step.
    EXPECT_TRUE(Highlighted(0));
}

TEST_F(WeaponBarTest, EachOpeningRebuildsTheBarFromThePlayerData) {
    player.SetPlayerLevel(3);
    Open();
    // A copy, because the controller refills its own list on the next Open. These pointers turn
    // false once their objects are destroyed.
    std::vector<ObjectPtr<WeaponUIElement>> first = bar.controller->Elements();
    player.SetPlayerLevel(5);
    Open();
    for (const auto& old : first) EXPECT_FALSE(old);
    ASSERT_EQ(bar.controller->Elements().size(), 4u);
    // Old buttons left under the controller would make this 8, even with the element list itself
    // correct.
    EXPECT_EQ(bar.controller->transform().ChildCount(), 4u);
    // The dynamite unlocks at level 5 and the player is at exactly 5, so reaching the level is
    // enough.
    EXPECT_FALSE(Part(3, "LockBadge").ActiveSelf());
    EXPECT_TRUE(Part(3, "BuyButton").ActiveSelf());
    EXPECT_TRUE(Highlighted(0));
}

TEST_F(WeaponBarTest, EachLevelStartScrollsTheBarBackToTheHeldWeapon) {
    Canvas::SetScreenSize({240, 480});  // room for two of the four buttons
    player.SetPlayerLevel(3);
    Open();
    ASSERT_TRUE(Shows(0));
    DragToTheEnd();
    // Without this check the test could pass on a bar that never scrolled.
    ASSERT_FALSE(Shows(0)) << "the bar is longer than its area";
    ASSERT_TRUE(Shows(3));
    Open();  // the next level
    EXPECT_TRUE(Shows(0)) << "the held weapon's button is cut off";
    // The held weapon reset to the default (its ammunition ran out) brings its button back too.
    DragToTheEnd();
    WeaponController::SelectedWeaponReset.Raise();
    EXPECT_TRUE(Shows(0));
}

TEST_F(WeaponBarTest, APriceTheBalanceCannotPayLooksDimmedUntilTheBalanceCoversIt) {
    player.SetPlayerLevel(3);
    player.SetCurrencyAmount(1000);
    Open();
    // Taken while 1000 coins cover every price, so these are the normal colours that must come
    // back exactly after dimming.
    const Color buy = BuyButton(1).TargetGraphic()->GetColor();
    const Color price = Get<Text>(1, "BuyButton/Cost").GetColor();
    ASSERT_NE(buy, WeaponUIElement::UnaffordableBuy);
    const auto dimmed = [&](size_t i) {
        const Color b = BuyButton(i).TargetGraphic()->GetColor(),
                    p = Get<Text>(i, "BuyButton/Cost").GetColor();
        // Button and price must change together: one dimmed without the other fails here, whatever
        // the balance.
        EXPECT_EQ(b == WeaponUIElement::UnaffordableBuy, p == WeaponUIElement::UnaffordablePrice) << i;
        if (b != WeaponUIElement::UnaffordableBuy) {
            EXPECT_EQ(b, buy) << i;
            EXPECT_EQ(p, price) << i;
        }
        return b == WeaponUIElement::UnaffordableBuy;
    };
    struct Case {
        int32_t coins;
        bool katanaDimmed, grenadeDimmed;  // 150 and 250
    };
    // The balance rises past both prices and then drops to 0, so the look has to change in both
    // directions on the same buttons. A balance equal to the price counts as enough: 150 for the
    // katana, 250 for the grenade.
    for (const Case& c : {Case{100, true, true}, Case{150, false, true}, Case{249, false, true},
                          Case{250, false, false}, Case{0, true, true}}) {
        player.SetCurrencyAmount(c.coins);  // in play: the balance changes while the bar shows
        EXPECT_EQ(dimmed(1), c.katanaDimmed) << c.coins << " coins";
        EXPECT_EQ(dimmed(2), c.grenadeDimmed) << c.coins << " coins";
    }
    player.SetCurrencyAmount(300);
    Click(engine, BuyButton(1));
    // The balance fell through the purchase itself, 300 - 150 = 150, which is under the grenade's
    // 250; its button has to follow without the bar being reopened.
    EXPECT_TRUE(dimmed(2)) << "150 left after the katana";
    EXPECT_FALSE(Part(1, "BuyButton").ActiveSelf());
}
