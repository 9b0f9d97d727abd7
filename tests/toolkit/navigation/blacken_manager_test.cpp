// The dimming background: where it sits, when it shows, its transparency, and lifted elements.
#include <gtest/gtest.h>

#include "support/navigation_fixture.h"

// Follows the single dimming background that popups and overlays share. It is moved by reparenting
// and sits as the first child of the root whose layer is on top, so an open overlay takes it and
// closing that overlay hands it back to the popup below. Transparency changes the image's alpha,
// separately from whether the background shows. Elements lifted above the dimming become children
// of the background for a while and later return to their own parent.
TEST_F(NavigationTest, TheDimmingSitsBehindTheTopLayerAndHidesWhenBothAreEmpty) {
    scene.popups->Register(NavTypes::A);
    Settle();
    EXPECT_TRUE(Dimmed());
    EXPECT_EQ(scene.background->Parent(), scene.popupRoot);
    EXPECT_EQ(scene.background->SiblingIndex(), 0u);

    scene.overlays->Open(NavTypes::Loading);
    EXPECT_EQ(scene.background->Parent(), scene.overlayRoot);
    EXPECT_EQ(scene.background->SiblingIndex(), 0u);
    Settle(0.5);
    scene.overlays->Close();
    Settle(0.5);
    EXPECT_TRUE(Dimmed());  // back under the popup that still shows
    EXPECT_EQ(scene.background->Parent(), scene.popupRoot);
    EXPECT_EQ(scene.background->SiblingIndex(), 0u);

    scene.popups->Close();
    Settle();
    EXPECT_FALSE(Dimmed());
}

TEST_F(NavigationTest, ATransparentPopupClearsTheDimmingUntilItCloses) {
    struct Case {
        const char* name;
        bool overlayMeanwhile;
    };
    for (const Case& c : {Case{"alone", false}, Case{"with an overlay meanwhile", true}}) {
        SCOPED_TRACE(c.name);
        scene.popups->SetPopupsWithTransparentBackground({NavTypes::B});
        scene.popups->Register(NavTypes::B);
        Settle();
        EXPECT_EQ(DimAlpha(), 0.0f);
        EXPECT_EQ(scene.backgroundImage->GetColor().r, 0.0f);
        if (c.overlayMeanwhile) {
            scene.overlays->Open(NavTypes::Loading);
            Settle(0.5);
            // Opening an overlay above a transparent popup does not bring the dimming back; the
            // popup decides until it closes.
            EXPECT_EQ(DimAlpha(), 0.0f);
        }
        scene.popups->Close();
        Settle();
        // The alpha is restored even when the background is about to be found hidden, as in the
        // "alone" case, so the next popup starts from 0.75.
        EXPECT_EQ(DimAlpha(), 0.75f);
        if (c.overlayMeanwhile) {
            EXPECT_TRUE(Dimmed());  // the overlay keeps it
            scene.overlays->Close();
            Settle(0.5);
        }
        EXPECT_FALSE(Dimmed());
    }
}

TEST_F(NavigationTest, AWaitingBlacklistedPopupKeepsTheDimmingUntilTheLineReportsAllClosed) {
    scene.panels->Open(NavTypes::InGame);
    // While InGame is the active panel, B may not open. Once A closes, the line therefore holds a
    // waiting popup with none active.
    scene.popups->SetPanelBlackList(NavTypes::InGame, {NavTypes::B});
    scene.popups->Open(NavTypes::A);
    scene.popups->Register(NavTypes::B);
    Settle();
    scene.popups->Close();
    Settle();
    EXPECT_EQ(ActivePopup(), "");
    EXPECT_TRUE(Dimmed());  // the line stopped without reporting all popups closed

    // Changing the panel is enough to restart the line; B opens without another call to the popup
    // manager.
    scene.panels->ChangePanel(NavTypes::GameOver);
    Settle();
    EXPECT_EQ(ActivePopup(), NavTypes::B);
    scene.popups->Close();
    Settle();
    EXPECT_FALSE(Dimmed());
}

TEST_F(NavigationTest, OnlyTheFirstElementListingTheOpeningTypeIsLiftedAboveTheDimming) {
    Transform& hud = GameObject::Create("Hud").transform();
    Transform& coins = GameObject::Create("Coins", &hud).transform();
    Transform& gems = GameObject::Create("Gems", &hud).transform();
    Transform& wifi = GameObject::Create("Wifi", &hud).transform();
    scene.blacken->AddNonBlockedObject(coins, {NavTypes::A});
    // Gems lists the same type as coins but was added later, so the order of these calls decides
    // which of them is lifted.
    scene.blacken->AddNonBlockedObject(gems, {NavTypes::A});
    scene.blacken->AddNonBlockedObject(wifi, {NavTypes::NoInternet});

    scene.popups->Open(NavTypes::A);
    EXPECT_EQ(coins.Parent(), scene.background);
    EXPECT_EQ(gems.Parent(), &hud);

    // Putting elements back does not restore their first order. Coins goes to index 0, then gems
    // goes to index 0 and pushes coins to 1.
    scene.overlays->Open(NavTypes::NoInternet);
    EXPECT_EQ(wifi.Parent(), scene.background);
    EXPECT_EQ(coins.Parent(), &hud);     // the overlay's element is the one shown now
    EXPECT_EQ(gems.SiblingIndex(), 0u);  // each one put back first, in list order
    Settle(0.5);
    scene.overlays->Close();
    Settle(0.5);
    // Two elements can be lifted at once: the pass for the popup stops at coins, so wifi, later in
    // the list, is not put back until everything closes.
    EXPECT_EQ(wifi.Parent(), scene.background);  // passes before the lifted one are left alone
    EXPECT_EQ(coins.Parent(), scene.background);

    scene.popups->Close();
    Settle();
    for (Transform* t : {&coins, &gems, &wifi}) EXPECT_EQ(t->Parent(), &hud) << t->gameObject().Name();
}
