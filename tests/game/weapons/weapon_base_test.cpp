// The weapon machinery on the manual clock with a finger on the touch surface: the fire rate,
// shots at the sky, ammunition and the return to the default weapon, the aim clamped to the
// screen, the camera shake and its end, and the controller's switching.
#include "game/weapons/weapon_base.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/screens/in_game_panel.h"
#include "game/weapons/ui/weapon_bar_builder.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_controller.h"
#include "toolkit/navigation/navigation_scene.h"
#include "weapon_scene_support.h"

namespace {

// A weapon whose shot is only what the base does around it: it aims like a kind, may hide its
// model and shake, and notes whether its ray found the ground.
class TestWeapon final : public WeaponBase {
public:
    using WeaponBase::WeaponBase;
    std::vector<bool> shots;  // one per Fire, true when the ground was hit
    bool hides = false;
    bool shakes = false;

protected:
    void Fire() override {
        const bool hit = AimShot(AimedScreenPoint(), *_mainCamera).has_value();
        // Noted before the early return, so a miss counts as a shot too; hiding and shaking follow
        // a hit only.
        shots.push_back(hit);
        if (!hit) return;
        if (hides) HideModelUntilReady();
        if (shakes) Shake();
    }
};

// A controller with two weapons: the default, id 1, with a period of 0.5 s and endless shots, and
// the bought one, id 3, with 0.25 s and 10 shots. No weapon is held until the controller starts in
// the first frame, so tests step once before they select. Raised events collect in the journal.
class WeaponBaseTest : public WeaponSceneFixture {
protected:
    std::shared_ptr<WeaponData> defaultData, boughtData;
    // Plain pointers into the scene: they are valid only while the weapon objects live, so the
    // test that destroys the controller watches them through ObjectPtr instead.
    TestWeapon* defaultWeapon = nullptr;
    TestWeapon* bought = nullptr;
    WeaponController* controller = nullptr;
    std::vector<std::string> journal;
    std::vector<EventSubscription> subscriptions;

    WeaponBaseTest() {
        defaultData = AddWeapon("Default", Definition(1, 0.5f, 1, 0, -1));
        boughtData = AddWeapon("Bought", Definition(3, 0.25f, 2, 100, 10));
        GameObject& weapons = GameObject::Create("WeaponController");
        defaultWeapon = &MakeWeapon(weapons, defaultData);
        bought = &MakeWeapon(weapons, boughtData);
        controller = &weapons.AddComponent<WeaponController>({.weapons = {defaultWeapon, bought}});
        Journal();
    }
    ~WeaponBaseTest() override {
        // Both events belong to their classes and outlast the fixture, while the journal's
        // handlers hold this.
        WeaponBase::Fired.Clear();
        WeaponController::SelectedWeaponReset.Clear();
    }

    // Builds weapon, model and aim point as parent, child and grandchild. The weapon takes the
    // camera's pose, so the model's offset is an offset from the view, and the aim point ends up
    // at (0.3, -0.3, 1.2) in the weapon's space.
    TestWeapon& MakeWeapon(GameObject& parent, std::shared_ptr<WeaponData> data) {
        GameObject& object = GameObject::Create("Weapon" + std::to_string(data->Id), &parent.transform());
        object.transform().SetPositionAndRotation(camera->transform().Position(),
                                                  camera->transform().Rotation());
        GameObject& model = GameObject::Create("Model", &object.transform());
        model.transform().SetLocalPosition({0.3f, -0.3f, 0.8f});
        GameObject& aim = GameObject::Create("AimPoint", &model.transform());
        aim.transform().SetLocalPosition({0, 0, 0.4f});
        // The data is moved away here, so its id had to be read for the name beforehand.
        return object.AddComponent<TestWeapon>(
            WeaponBaseDefinition{.data = std::move(data),
                                 .vCam = vCam,
                                 .model = &model.transform(),
                                 .aimPoint = &aim.transform(),
                                 .groundLayer = LayerMask::Of({kGroundLayer})});
    }

    // Both events write to one list, so a test can check which came first as well as how often
    // each came.
    void Journal() {
        WeaponBase::Fired.Subscribe([this](WeaponBase& w) {
            journal.push_back("Fired " + std::to_string(w.Data->Id) + " at " +
                              std::to_string(Time::TimeSinceStart()));
        });
        WeaponController::SelectedWeaponReset.Subscribe([this] { journal.push_back("Reset"); });
    }

    // The screen position of a ground point, so a press here gives a shot that hits.
    Vector2 Middle() const { return ScreenOf({0, 0, 4}); }
    // Raises what a bar button raises, so a weapon can be picked without building a bar. Ownership
    // is not checked on this path.
    void Select(const WeaponData& data) { WeaponUIElement::ButtonClicked.Raise(data); }
};

}  // namespace

TEST_F(WeaponBaseTest, WhilePressedShotsComeOncePerFireRateTheFirstAFullPeriodAfterActivation) {
    engine.Step(kFrame);  // the controller starts: the default weapon is held from this frame on
    // The period counts from the start of the frame in which the weapon was taken up, so that
    // frame's length is taken off again.
    const double activated = Time::TimeSinceStart() - kFrame;
    Press(Middle());
    // The finger stays down past 1.5 s after activation but not to 2.0 s, so three shots fit. The
    // second after the lift shows that none come without a finger.
    engine.RunFor(1.6, kFrame);
    Lift(Middle());
    engine.RunFor(1.0, kFrame);
    // Both sides pass through to_string, whose six decimals hide tiny differences in the summed
    // frame times.
    const auto at = [&](double t) { return "Fired 1 at " + std::to_string(activated + t); };
    EXPECT_EQ(journal, (std::vector<std::string>{at(0.5), at(1.0), at(1.5)}));
    EXPECT_EQ(defaultWeapon->shots, (std::vector<bool>{true, true, true}));
}

TEST_F(WeaponBaseTest, AShotAtTheSkySpendsAmmunitionAndCoolsDownButLaunchesNothing) {
    player.SetOpenWeapons({{1, -1}, {3, 5}});
    engine.Step(kFrame);
    Select(*boughtData);
    Press({270, static_cast<float>(Screen::Height()) - 5});  // above the horizon
    engine.RunFor(0.5, kFrame);
    // Two periods of 0.25 s fit into the half second. Both shots miss, yet both are paid for: 5 -
    // 2 = 3.
    EXPECT_EQ(bought->shots, (std::vector<bool>{false, false}));
    EXPECT_EQ(StoredWeapons(), "1:-1,3:3");
    EXPECT_TRUE(bought->Model()->gameObject().ActiveSelf());
}

TEST_F(WeaponBaseTest, TheLastShotReturnsToTheDefaultWeaponBeforeFiredIsRaised) {
    player.SetPlayerLevel(2);
    player.SetOpenWeapons({{1, -1}, {3, 1}});
    GameObject& canvas = GameObject::CreateWith<RectTransform>("Canvas");
    canvas.AddComponent<Canvas>();
    WeaponBar bar = BuildWeaponBar(canvas.transform());
    bar.controller->Initialize();
    engine.RunFor(0.25, kFrame);
    Select(*boughtData);
    // One full period of the bought weapon, so the press below fires in its very first frame.
    engine.RunFor(0.25, kFrame);
    // The bar holds ids 1 and 3 in level order, so index 1 is the bought weapon.
    const WeaponUIElement& usedUp = *bar.controller->Elements().at(1);
    ASSERT_EQ(usedUp.Weapon()->Id, 3);

    Press(Middle());
    engine.Step(kFrame);
    ASSERT_EQ(journal.size(), 2u);
    // With the reset first, a listener to Fired already finds the default weapon held, although
    // the event names the weapon that fired.
    EXPECT_EQ(journal[0], "Reset");
    // Compares the beginning only, which leaves the time out.
    EXPECT_EQ(journal[1].rfind("Fired 3", 0), 0u);
    EXPECT_EQ(controller->CurrentWeapon(), defaultWeapon);
    EXPECT_FALSE(bought->gameObject().ActiveSelf());
    EXPECT_FALSE(defaultWeapon->IsReadyToFire());  // a full cooldown ahead
    // The bar took the used-up weapon off the list and offers it again.
    EXPECT_EQ(StoredWeapons(), "1:-1");
    EXPECT_TRUE(usedUp.transform().Find("BuyButton")->gameObject().ActiveSelf());
    EXPECT_FALSE(usedUp.transform().Find("Amount")->gameObject().ActiveSelf());
    EXPECT_TRUE(bar.controller->Elements()
                    .at(0)
                    ->transform()
                    .Find("Selection")
                    ->gameObject()
                    .GetComponent<Image>()
                    ->Enabled());

    // The default's period counts from the frame it was taken up in, as at any activation.
    engine.RunFor(0.25, kFrame);
    EXPECT_EQ(journal.size(), 2u) << ::testing::PrintToString(journal);
    // The finger is still down. The frame of the switch gave the default weapon its first 0.125 s
    // and the run above 0.25 s more; this frame completes the 0.5 s and it fires.
    engine.Step(kFrame);
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(WeaponBaseTest, TheDefaultWeaponNeverChangesTheStoredList) {
    player.SetOpenWeapons({{1, -1}, {3, 7}});
    engine.Step(kFrame);
    Press(Middle());
    engine.RunFor(2.0, kFrame);
    // Shots at 0.5, 1.0, 1.5 and 2.0 s after activation, and the stored -1 is not counted down by
    // them.
    EXPECT_EQ(defaultWeapon->shots.size(), 4u);
    EXPECT_EQ(StoredWeapons(), "1:-1,3:7");
}

TEST_F(WeaponBaseTest, AFingerAtTheLeftEdgeAimsAtTheScreenEdgeNotBeyond) {
    engine.Step(kFrame);
    const float y = 300;
    Press({4, y});
    engine.Step(kFrame);
    // The finger offset moves the aim left by 4% of the width and up by 4% of the height. From x =
    // 4 the shift left would pass the edge on a screen wider than 100, so x stops at 0 while y
    // takes its whole shift.
    const std::optional<Vector3> edge = GroundUnder({0, y + 0.04f * static_cast<float>(Screen::Height())});
    ASSERT_TRUE(edge);
    const Transform& model = *defaultWeapon->Model();
    const Vector3 towards = glm::normalize(*edge - model.Position());
    // The dot product of two unit vectors is 1 only when they point the same way, so this compares
    // directions without regard to distance.
    EXPECT_NEAR(glm::dot(model.Forward(), towards), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(defaultWeapon->FingerOffset().x, 0.04f * static_cast<float>(Screen::Width()));
}

TEST_F(WeaponBaseTest, TwoBlastsATenthOfASecondApartRestartTheShakeAtFullGain) {
    // Swapped in before the first frame, so the short period holds from activation on. At 0.025 s
    // a frame, four frames lie between one blast and the next.
    defaultWeapon->Data = AddWeapon("Quick", Definition(1, 0.1f, 1, 0, -1));
    defaultWeapon->shakes = true;
    engine.Step(kFrame);
    Press(Middle());
    std::vector<float> gains;  // the gain at the end of every frame
    const EventSubscription watch =
        engine.FrameEnded.Subscribe([&] { gains.push_back(noise->AmplitudeGain()); });
    // Stops at the frame of the second blast, so the last gain belongs to that blast and the one
    // before it to the fading first shake.
    engine.RunUntil([&] { return defaultWeapon->shots.size() == 2; }, 100, 0.025);
    Lift(Middle());
    // The handler refers to the local list, and the engine lives longer than that.
    engine.FrameEnded.Unsubscribe(watch);

    // Full at the first blast, lower just before the second, full again at it.
    ASSERT_GE(gains.size(), 5u);
    EXPECT_FLOAT_EQ(gains.back(), 3);
    // Below 3 and above 0: the first shake was fading but not over, so the full gain after it can
    // only come from a restart.
    EXPECT_LT(gains[gains.size() - 2], 3);
    EXPECT_GT(gains[gains.size() - 2], 0);
    engine.RunFor(1.0, 0.025);
    EXPECT_EQ(noise->AmplitudeGain(), 0);
}

TEST_F(WeaponBaseTest, AWeaponPutAwayMidShakeLeavesTheCameraStill) {
    player.SetOpenWeapons({{1, -1}, {3, 5}});
    defaultWeapon->shakes = true;
    engine.Step(kFrame);
    Press(Middle());
    engine.RunUntil([&] { return !defaultWeapon->shots.empty(); }, 100, 0.025);
    engine.Step(0.025);
    ASSERT_GT(noise->AmplitudeGain(), 2);
    Select(*boughtData);
    // No frame has passed since the pick, so putting the weapon away stills the camera itself and
    // does not leave it to a later update.
    EXPECT_EQ(noise->AmplitudeGain(), 0);
    Lift(Middle());
    engine.RunFor(1.0, 0.025);
    // The interrupted shake must not write to the gain again once its weapon is away.
    EXPECT_EQ(noise->AmplitudeGain(), 0);
}

TEST_F(WeaponBaseTest, AWeaponSwitchedAwayWhileItsModelIsAwayShowsItWhenSelectedAgain) {
    player.SetOpenWeapons({{1, -1}, {3, 5}});
    bought->hides = true;
    engine.Step(kFrame);
    Select(*boughtData);
    Press(Middle());
    engine.RunUntil([&] { return !bought->shots.empty(); }, 100, kFrame);
    Lift(Middle());
    engine.Step(kFrame);
    EXPECT_FALSE(bought->Model()->gameObject().ActiveSelf());
    Select(*defaultData);
    // Longer than the 0.25 s period for which the shot hid the model, all of it spent with the
    // weapon put away.
    engine.RunFor(1.0, kFrame);
    Select(*boughtData);
    // Read before any frame runs: selecting shows the model at once.
    EXPECT_TRUE(bought->Model()->gameObject().ActiveSelf());
}

TEST_F(WeaponBaseTest, ResettingHoldsTheDefaultUnderTheCameraAndPutsTheOtherAway) {
    player.SetOpenWeapons({{1, -1}, {3, 5}});
    engine.Step(kFrame);
    Select(*boughtData);
    EXPECT_EQ(controller->CurrentWeapon(), bought);
    // The held weapon hangs under the camera and moves with it; one put away goes back under the
    // controller.
    EXPECT_EQ(bought->transform().Parent(), &camera->transform());
    controller->ResetWeaponToDefault();
    EXPECT_EQ(controller->CurrentWeapon(), defaultWeapon);
    EXPECT_TRUE(defaultWeapon->gameObject().ActiveSelf());
    EXPECT_EQ(defaultWeapon->transform().Parent(), &camera->transform());
    EXPECT_FALSE(bought->gameObject().ActiveSelf());
    EXPECT_EQ(bought->transform().Parent(), &controller->transform());
    EXPECT_EQ(journal.back(), "Reset");
    // Picking a weapon no one holds changes nothing.
    Select(*AddWeapon("Stranger", Definition(9, 1, 1, 1, 1)));
    EXPECT_EQ(controller->CurrentWeapon(), defaultWeapon);
}

TEST_F(WeaponBaseTest, AControllerDestroyedWithItsLevelTakesTheHeldWeaponFromTheCameraWithIt) {
    engine.Step(kFrame);
    ASSERT_EQ(defaultWeapon->transform().Parent(), &camera->transform());
    // The handles tell whether the weapons still exist without touching freed objects. The held
    // one is the case to watch: it hangs under the camera, so the destruction of the controller's
    // hierarchy alone would not reach it.
    ObjectPtr<WeaponBase> held(defaultWeapon), away(bought);
    Destroy(controller->gameObject());
    engine.Step(kFrame);
    EXPECT_FALSE(held);
    EXPECT_FALSE(away);
    EXPECT_EQ(camera->transform().ChildCount(), 0u);
    Press(Middle());
    engine.RunFor(1.0, kFrame);  // nothing left to fire
    EXPECT_TRUE(journal.empty());
}

TEST_F(WeaponBaseTest, TheHeldWeaponFillsTheInGamePanelsIndicatorFromEmptyAfterAShotToFull) {
    NavigationScene navigation = NavigationScene::Build();
    InGamePanel& panel = navigation.AddPanel<InGamePanel>("InGamePanel");
    navigation.panels->Open("InGamePanel");
    GameObject& canvas = GameObject::CreateWith<RectTransform>("Canvas");
    canvas.AddComponent<Canvas>();
    WeaponBar bar = BuildWeaponBar(canvas.transform());
    // Set before the first frame, in which the held weapon looks the indicator up.
    panel.CooldownShower = bar.cooldown;
    engine.Step(kFrame);  // held from here; the indicator is found in this frame, filled from the next
    engine.Step(kFrame);
    EXPECT_FLOAT_EQ(bar.cooldown->FillAmount(), 0.5f);  // two of four frames of the period
    Press(Middle());
    engine.RunUntil([&] { return !defaultWeapon->shots.empty(); }, 100, kFrame);
    EXPECT_FLOAT_EQ(bar.cooldown->FillAmount(), 1.0f);  // it filled up, then the shot came
    engine.Step(kFrame);
    // One frame of 0.125 s out of the 0.5 s period gives a quarter.
    EXPECT_FLOAT_EQ(bar.cooldown->FillAmount(), 0.25f);
    Lift(Middle());
    engine.RunFor(1.0, kFrame);
    EXPECT_FLOAT_EQ(bar.cooldown->FillAmount(), 1.0f);
    EXPECT_FALSE(bar.cooldown->transform().Find("Indicator")->gameObject().ActiveSelf());
}

TEST_F(WeaponBaseTest, AWeaponWithoutAnEntryInTheOwnedListFiresWithoutBookkeeping) {
    player.SetOpenWeapons({{1, -1}});
    engine.Step(kFrame);
    Select(*boughtData);
    Press(Middle());
    engine.RunFor(1.0, kFrame);
    // One shot per 0.25 s. The definition's 10 shots are neither entered in the list nor counted
    // down, and the weapon stays in the hand.
    EXPECT_EQ(bought->shots.size(), 4u);
    EXPECT_EQ(StoredWeapons(), "1:-1");
    EXPECT_EQ(controller->CurrentWeapon(), bought);
}
