// The cooldown indicator: its fill stays within 0 … 1, and it shows only while not full.
#include "game/weapons/ui/weapon_cooldown_shower.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {

// The shower sits on the root while the indicator it hides is a child. Switching the child off
// therefore leaves the shower's own object active, so a later step can switch the child on again.
class WeaponCooldownShowerTest : public EngineTest {
protected:
    GameObject& root = GameObject::CreateWith<RectTransform>("Cooldown");
    GameObject& shown = GameObject::CreateWith<RectTransform>("Indicator", &root.transform());
    Image& filler = shown.AddComponent<Image>();
    WeaponCooldownShower& shower =
        root.AddComponent<WeaponCooldownShower>({.parent = &shown, .filler = &filler});
};

}  // namespace

TEST_F(WeaponCooldownShowerTest, StartsEmptyAndShowsOnlyWhileFilling) {
    engine.Step(kFrame);
    EXPECT_EQ(shower.FillAmount(), 0);
    EXPECT_TRUE(shown.ActiveSelf());
    // Just short of full still counts as filling; the indicator goes only at exactly 1.
    shower.SetFillAmount(0.999f);
    engine.Step(kFrame);
    EXPECT_TRUE(shown.ActiveSelf());
    shower.SetFillAmount(1);
    engine.Step(kFrame);
    EXPECT_FALSE(shown.ActiveSelf());
    shower.SetFillAmount(0.2f);
    engine.Step(kFrame);
    EXPECT_TRUE(shown.ActiveSelf());
}

TEST_F(WeaponCooldownShowerTest, AFillBeyondTheEndsIsHeldAtThem) {
    engine.Step(kFrame);
    // Not a number reads as 1, so an undefined ratio counts as full instead of leaving the
    // indicator up.
    const struct {
        float given, read;
    } cases[] = {{1.25f, 1}, {-0.5f, 0}, {0.5f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const auto& c : cases) {
        shower.SetFillAmount(c.given);
        EXPECT_EQ(shower.FillAmount(), c.read) << c.given;
        // The image must hold the clamped value straight after the call, as no frame is stepped in
        // between.
        EXPECT_EQ(filler.FillAmount(), c.read) << c.given;
    }
}
