// Each kind with its shipped definition fired by a held finger into a crowd of five on a small
// field, over real physics: at least one character ends up out of the field. A finger held on
// past the last character spends nothing more.
#include <gtest/gtest.h>

#include "game/characters/char_controller.h"
#include "game/field/field_controller.h"
#include "game/scene/crowd_level.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_base.h"
#include "game/weapons/weapon_controller.h"
#include "game/weapons/weapon_rig.h"
#include "toolkit/utils/random.h"
#include "weapon_scene_support.h"

namespace {

class WeaponScenarioScene : public WeaponSceneOn<PlayerDataFixture> {
protected:
    static constexpr double kStep = 1.0 / 60.0;
    CrowdLevel level;
    WeaponRig rig;

    explicit WeaponScenarioScene(int characters) {
        Random::SetSeed(11);
        level = BuildCrowdLevel(
            {.shape = FieldShape::Circle, .radius = 3.5f, .characters = characters, .props = 0, .seed = 4});
        rig = BuildWeaponRig({.parent = &level.root->transform(),
                              .camera = camera,
                              .vCam = vCam,
                              .groundLayer = LayerMask::Of({kGroundLayer})});
        engine.Step(kStep);
    }
    ~WeaponScenarioScene() override { WeaponBase::Fired.Clear(); }

    WeaponBase& Hold(const std::string& name) {
        for (const auto& w : rig.weapons)
            if (w->gameObject().Name() == name) {
                if (w->Data->Id != 1) player.SetOpenWeapons({{1, -1}, {w->Data->Id, 40}});
                WeaponUIElement::ButtonClicked.Raise(*w->Data);
                return *w;
            }
        throw std::logic_error("no weapon " + name);
    }
    // The finger that makes the weapon aim at `target` on the ground.
    Vector2 FingerFor(Vector3 target) const {
        const Vector2 screen = ScreenOf(target);
        return {screen.x + 0.04f * static_cast<float>(Screen::Width()),
                screen.y - 0.04f * static_cast<float>(Screen::Height())};
    }
    // The grenade blows 5.2 flattened throw directions past its hit: aim that much short.
    Vector3 GrenadeAimFor(Vector3 target, const WeaponBase& grenade) const {
        Vector3 aim = target;
        for (int i = 0; i < 8; ++i) {
            Vector3 d = glm::normalize(aim - grenade.Model()->Position());
            d.y = 0;
            aim = target - d * 5.2f;
        }
        return aim;
    }
};

class WeaponScenarioTest : public WeaponScenarioScene, public ::testing::WithParamInterface<const char*> {
protected:
    WeaponScenarioTest() : WeaponScenarioScene(5) {}
};

class ClearedFieldTest : public WeaponScenarioScene {
protected:
    ClearedFieldTest() : WeaponScenarioScene(1) {}
};

}  // namespace

TEST_P(WeaponScenarioTest, FiredIntoACrowdOfFiveItKnocksAtLeastOneOutOfASmallField) {
    WeaponBase& weapon = Hold(GetParam());
    engine.RunFor(1.0, kStep);
    ASSERT_TRUE(level.field->OutOfFieldChars().empty());  // the crowd stands in the field
    const Vector3 crowd{0, 0, 0};
    const Vector3 aim = std::string(GetParam()) == "Grenade" ? GrenadeAimFor(crowd, weapon) : crowd;
    int shots = 0;
    WeaponBase::Fired.Subscribe([&](WeaponBase&) { ++shots; });
    Press(FingerFor(aim));
    const bool out = engine.RunUntil([&] { return !level.field->OutOfFieldChars().empty(); }, 12 * 60, kStep);
    Lift(FingerFor(aim));
    EXPECT_TRUE(out) << GetParam() << " after " << shots << " shots";
    EXPECT_GT(shots, 0);
    EXPECT_EQ(level.field->Chars().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, WeaponScenarioTest,
                         ::testing::Values("Bazooka", "Katana", "Grenade", "Dynamite", "Molotov",
                                           "BaseballBat"),
                         [](const auto& test) { return std::string(test.param); });

// The level is won when the last character is out, and its weapons are put away a second later;
// a finger held through the last knock-out used to go on firing for that second.
TEST_F(ClearedFieldTest, AFingerHeldPastTheLastKnockOutSpendsNoShot) {
    Hold("Katana");  // 40 bought shots, one every 0.3 s
    engine.RunFor(1.0, kStep);
    int shots = 0;
    WeaponBase::Fired.Subscribe([&](WeaponBase&) { ++shots; });
    const Vector2 finger = FingerFor({0, 0, 0});
    Press(finger);
    ASSERT_TRUE(engine.RunUntil([&] { return level.field->Cleared(); }, 12 * 60, kStep)) << shots << " shots";
    const int shotsAtTheEnd = shots;
    const std::string weaponsAtTheEnd = StoredWeapons();
    ASSERT_GT(shotsAtTheEnd, 0);

    engine.RunFor(2.0, kStep);  // the finger stays down
    EXPECT_EQ(shots, shotsAtTheEnd);
    EXPECT_EQ(StoredWeapons(), weaponsAtTheEnd);
    Lift(finger);
}
