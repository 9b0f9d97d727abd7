// The six kinds with their shipped definitions (spread taken off, explosions recorded): where and
// when each shot bursts, on which clock, and what it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/weapons/helpers/go_scaler.h"
#include "game/weapons/templates/weapon_templates.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_base.h"
#include "game/weapons/weapon_controller.h"
#include "game/weapons/weapon_rig.h"
#include "toolkit/utils/random.h"
#include "weapon_scene_support.h"

namespace {

// Builds the full weapon rig in the scene and notes the time of each shot. A test picks a weapon
// with Hold, shoots with FireAt, runs the clock, and then compares the recorded explosions with
// the ground point under the aimed finger.
class WeaponKindsTest : public WeaponSceneOn<PlayerDataFixture> {
protected:
    WeaponRig rig;
    std::vector<double> fired;  // scaled seconds of each shot

    WeaponKindsTest() {
        rig = BuildWeaponRig({.camera = camera, .vCam = vCam, .groundLayer = LayerMask::Of({kGroundLayer})});
        WeaponBase::Fired.Subscribe([this](WeaponBase&) { fired.push_back(Time::TimeSinceStart()); });
        engine.Step(kFrame);
    }
    ~WeaponKindsTest() override {
        // These events are static and the handler captures this fixture, so a subscription left
        // behind would call into a destroyed object during a later test.
        WeaponBase::Fired.Clear();
        WeaponController::SelectedWeaponReset.Clear();
    }

    // Holds the weapon with this name, owned with `shots`, aiming exactly and making `explosion`.
    WeaponBase& Hold(const std::string& name, int32_t shots = 50, const Template* explosion = nullptr) {
        WeaponBase* weapon = nullptr;
        for (const auto& w : rig.weapons)
            if (w->gameObject().Name() == name) weapon = w.Get();
        // The change is made on a copy, so the shipped definition other holders may share stays as
        // it was.
        auto data = std::make_shared<WeaponData>(*weapon->Data);
        data->Accuracy = 0;
        // The pointer does not own the template. One passed by a test must therefore outlive every
        // shot that can still explode.
        data->Explosion =
            std::shared_ptr<const Template>(explosion ? explosion : &recorder, [](const Template*) {});
        weapon->Data = data;
        // Weapon 1 is the default and needs no purchase. Any other is stored beside it with its
        // number of shots, where -1 means unlimited.
        if (data->Id != 1) player.SetOpenWeapons({{1, -1}, {data->Id, shots}});
        WeaponUIElement::ButtonClicked.Raise(*data);
        return *weapon;
    }
    // Presses until the weapon has fired `shots` times, then lifts; the time of the last shot.
    double FireAt(Vector2 pointer, size_t shots = 1) {
        // Counted from the shots already fired, so the method can be called several times within
        // one test.
        const size_t target = fired.size() + shots;
        Press(pointer);
        // The wait has a limit, so a weapon that never fires fails here rather than hanging the
        // test.
        EXPECT_TRUE(engine.RunUntil([&] { return fired.size() >= target; }, 600, 1.0 / 60));
        Lift(pointer);
        return fired.back();
    }
    // Scene roots of that name: projectiles, and effects made under the controller's parent.
    size_t Count(const std::string& name) const {
        size_t n = 0;
        for (const auto& object : engine.Objects())
            n += object && !object->IsDestroying() && object->Name() == name && !object->transform().Parent();
        return n;
    }
    static void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
        EXPECT_LT(glm::length(actual - expected), tolerance)
            << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
            << expected.y << ", " << expected.z << ")";
    }
};

}  // namespace

TEST_F(WeaponKindsTest, TheMissileBurstsOnTheGroundPointAfterAThirdOfASecondAndEndsItself) {
    Hold("Bazooka");
    const Vector2 finger = ScreenOf({1, 0, 3});
    const double shot = FireAt(finger);
    // The missile is already in the scene when the shot is reported, with no further frame needed.
    EXPECT_EQ(Count("Missile"), 1u);
    // Long enough to cover the 0.3-second flight, yet short enough that the shake has not died
    // away, which the gain checks below rely on.
    engine.RunFor(0.5, 1.0 / 60);
    ASSERT_EQ(MadeRecorder::made.size(), 1u);
    ExpectNear(MadeRecorder::made[0].position, *GroundUnder(Aimed(finger)));
    // The burst can only fall on a frame, so one frame of 1/60 is allowed either way.
    EXPECT_NEAR(MadeRecorder::made[0].at - shot, 0.3, 1.0 / 60 + 1e-6);
    EXPECT_EQ(Count("Missile"), 0u);
    EXPECT_GT(noise->AmplitudeGain(), 0);  // shaken, and falling
    EXPECT_LT(noise->AmplitudeGain(), 3);
}

TEST_F(WeaponKindsTest, TheBladeStrikesATenthAboveTheGroundAndGoesFourRealSecondsAfterTheShot) {
    WeaponBase& katana = Hold("Katana");
    const Vector2 finger = ScreenOf({-1, 0, 5});
    const double shot = FireAt(finger);
    // The model is hidden while the thrown blade is out, so the weapon is not seen twice.
    EXPECT_FALSE(katana.Model()->gameObject().ActiveSelf());
    engine.RunFor(0.5, 1.0 / 60);
    ASSERT_EQ(MadeRecorder::made.size(), 1u);
    ExpectNear(MadeRecorder::made[0].position, *GroundUnder(Aimed(finger)) + Vectors::Up * 0.1f);
    EXPECT_TRUE(katana.Model()->gameObject().ActiveSelf());  // back once cooled down
    Time::SetTimeScale(0.5f);                                // its end does not wait for the game
    // Real time since the shot is now about 3.5 seconds, and 4.1 after the next run. At half speed
    // only about 2.3 scaled seconds pass in all, so an end on the scaled clock would leave the
    // blade in place.
    engine.RunFor(3.0, 1.0 / 60);
    EXPECT_EQ(Count("Blade"), 1u);
    engine.RunFor(0.6, 1.0 / 60);
    EXPECT_EQ(Count("Blade"), 0u);
    EXPECT_GT(Time::TimeSinceStart() - shot, 0);
}

TEST_F(WeaponKindsTest, TheStickPulsesOnTheGroundAndBlowsTwoRealSecondsLaterEvenWithTheGameStopped) {
    Hold("Dynamite");
    const Vector2 finger = ScreenOf({2, 0, 6});
    FireAt(finger);
    // The pulse is looked up on the stick in flight, where it must be off; it starts only after
    // the landing.
    GOScaler* pulse = nullptr;
    for (const auto& object : engine.Objects())
        if (object && object->Name() == "DynamiteStick") pulse = object->GetComponent<GOScaler>();
    ASSERT_NE(pulse, nullptr);
    EXPECT_FALSE(pulse->Enabled());
    engine.RunFor(0.75, 1.0 / 60);
    EXPECT_TRUE(pulse->Enabled());
    Time::SetTimeScale(0);
    // No blast by about 2.65 seconds after the shot but one by 2.85 puts the landing, two seconds
    // earlier, at roughly 0.65 to 0.85. All of this wait passes with the scaled clock at a
    // standstill.
    engine.RunFor(1.9, 1.0 / 60);
    EXPECT_TRUE(MadeRecorder::made.empty());
    engine.RunFor(0.2, 1.0 / 60);
    ASSERT_EQ(MadeRecorder::made.size(), 1u);
    ExpectNear(MadeRecorder::made[0].position, *GroundUnder(Aimed(finger)));
    EXPECT_EQ(Count("DynamiteStick"), 0u);
    EXPECT_FLOAT_EQ(noise->AmplitudeGain(), 3);  // the shake holds while the game stands
}

// D, the throw direction flattened but not renormalised, is read from the model to the hit.
TEST_F(WeaponKindsTest, AGrenadeRollsOnAlongTheFlatPartOfItsThrowShorterWhenSteep) {
    const struct {
        const char* throwKind;
        Vector3 target;
    } throws[] = {{"flat", {0, 0, 14}}, {"steep", {0.5f, 0, -4}}};
    std::vector<float> rolls;
    for (const auto& t : throws) {
        SCOPED_TRACE(t.throwKind);
        // The record is shared by both throws, so the first burst is removed before the second is
        // counted.
        MadeRecorder::made.clear();
        WeaponBase& grenade = Hold("Grenade");
        const Vector2 finger = ScreenOf(t.target);
        const double shot = FireAt(finger);
        const Vector3 hit = *GroundUnder(Aimed(finger));
        Vector3 direction = glm::normalize(hit - grenade.Model()->Position());
        // Dropping the height leaves a vector shorter than 1. A throw along (0, -0.6, 0.8) keeps a
        // length of 0.8 and rolls 5.2 * 0.8 = 4.16 units, so a steeper throw rolls less.
        direction.y = 0;
        engine.RunFor(2.0, 1.0 / 60);
        ASSERT_EQ(MadeRecorder::made.size(), 1u);
        ExpectNear(MadeRecorder::made[0].position, hit + direction * 5.2f, 1e-2f);
        EXPECT_NEAR(MadeRecorder::made[0].at - shot, 1.85, 0.1);
        rolls.push_back(glm::length(MadeRecorder::made[0].position - hit));
        engine.RunFor(1.0, 1.0 / 60);
    }
    // A level throw would roll the full 5.2, so the flat one must come near that and the steep one
    // fall at least a fifth short of it.
    EXPECT_GT(rolls[0], 4.5f);
    EXPECT_LT(rolls[1], rolls[0] * 0.8f);
}

TEST_F(WeaponKindsTest, TwoGrenadesInFlightEachKeepTheirOwnPointAndDirection) {
    WeaponBase& grenade = Hold("Grenade");
    auto quick = std::make_shared<WeaponData>(*grenade.Data);
    // The lower rate lets the second grenade leave while the first is still on its way, as a burst
    // comes about 1.85 seconds after its shot.
    quick->FireRate = 0.25f;
    grenade.Data = quick;
    const Vector2 left = ScreenOf({-4, 0, 8}), right = ScreenOf({4, 0, 2});
    FireAt(left);
    FireAt(right);
    const Vector3 model = grenade.Model()->Position();
    engine.RunFor(2.5, 1.0 / 60);
    ASSERT_EQ(MadeRecorder::made.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The grenades burst in the order they were thrown, so the first record belongs to the
        // left one. Sharing a target between them would put one of the two bursts at the wrong
        // place.
        const Vector3 hit = *GroundUnder(Aimed(i == 0 ? left : right));
        Vector3 direction = glm::normalize(hit - model);
        direction.y = 0;
        ExpectNear(MadeRecorder::made[i].position, hit + direction * 5.2f, 1e-2f);
    }
}

TEST_F(WeaponKindsTest, TheBatHitsAtEachOfItsPointsEveryFifthOfASecondForItsFiveSeconds) {
    Hold("BaseballBat");
    const double shot = FireAt(ScreenOf({0, 0, 4}));
    engine.RunFor(5.5, 1.0 / 60);
    std::map<double, int> rounds;  // time -> hits then
    // Hits made in one frame carry exactly the same time, so it can serve as the key that groups
    // them into a round.
    for (const Made& m : MadeRecorder::made) ++rounds[m.at];
    // Five seconds at 0.2 apart give 25 rounds at best. With each gap stretched by up to two
    // frames to 0.233 there are still about 21.
    ASSERT_GE(rounds.size(), 20u);
    // Below zero means no earlier round, so the first one is not measured against anything.
    double last = -1;
    for (const auto& [at, hits] : rounds) {
        EXPECT_EQ(hits, 4) << at - shot;
        if (last >= 0) {
            EXPECT_GE(at - last, 0.2 - 1e-6);
            EXPECT_LE(at - last, 0.2 + 2.0 / 60 + 1e-6);
        }
        last = at;
    }
    EXPECT_NEAR(rounds.begin()->first - shot, 2.0 / 60, 1e-6);  // the second frame in flight
    EXPECT_LT(last - shot, 5.0);
    EXPECT_GT(last - shot, 4.6);
    EXPECT_EQ(Count("Bat"), 0u);
    EXPECT_EQ(noise->AmplitudeGain(), 0);  // the bat never shakes
}

TEST_F(WeaponKindsTest, TheMolotovsFireBurnsTenSecondsAndItsSmallFiresHitNothing) {
    Random::SetSeed(3);
    // The shipped fire is built as usual and a recorder is added to it, so the fire itself counts
    // as the one explosion. Small fires would add to the record only if they made explosions of
    // their own.
    const Template recordedFire("RecordedFire", [](GameObject& root) {
        WeaponTemplates::FireTemplate().Build(root);
        root.AddComponent<MadeRecorder>();
    });
    Hold("Molotov", 50, &recordedFire);
    FireAt(ScreenOf({0, 0, 5}));
    size_t mostSmallFires = 0;
    engine.RunFor(0.75, 1.0 / 60);
    ASSERT_EQ(Count("RecordedFire"), 1u);
    // 110 runs of 0.1 make 11 seconds, past the fire's ten. The highest count is kept because
    // small fires may come and go before the loop ends.
    for (int i = 0; i < 110; ++i) {
        engine.RunFor(0.1, 1.0 / 60);
        mostSmallFires = std::max(mostSmallFires, Count("SmallFire"));
    }
    EXPECT_EQ(Count("RecordedFire"), 0u);  // ten seconds after it was lit
    EXPECT_GT(mostSmallFires, 0u);
    EXPECT_EQ(MadeRecorder::made.size(), 1u);  // one explosion only: the small fires make none
    EXPECT_EQ(Count("Bottle"), 0u);
}

TEST_F(WeaponKindsTest, AShotAtTheSkyLaunchesAndHidesNothingButStillCoolsDown) {
    WeaponBase& katana = Hold("Katana");
    // Four pixels below the top edge of the screen the pointer is on the sky, so there is no
    // ground point to throw at.
    const double shot = FireAt({270, static_cast<float>(Screen::Height()) - 4});
    engine.Step(1.0 / 60);
    EXPECT_EQ(Count("Blade"), 0u);
    EXPECT_TRUE(katana.Model()->gameObject().ActiveSelf());
    EXPECT_FALSE(katana.IsReadyToFire());
    // The shot is spent all the same: weapon 2 goes from 50 to 49.
    EXPECT_EQ(StoredWeapons(), "1:-1,2:49");
    EXPECT_GT(shot, 0);
}

TEST_F(WeaponKindsTest, ALastGrenadeLandingAfterItsWeaponWasPutAwayStillExplodesAndShakes) {
    WeaponBase& grenade = Hold("Grenade", 1);
    FireAt(ScreenOf({0, 0, 6}));
    // Firing the only shot puts the grenade away at once and brings back the first weapon, so the
    // rest of the flight happens with its weapon inactive.
    EXPECT_FALSE(grenade.gameObject().ActiveSelf());
    EXPECT_EQ(rig.controller->CurrentWeapon(), rig.weapons[0].Get());
    float gainAtBlast = -1;
    // The gain starts falling after the blast, so it is read at the end of the very frame in which
    // the explosion appears. The -1 makes sure it is taken once.
    const EventSubscription watch = engine.FrameEnded.Subscribe([&] {
        if (gainAtBlast < 0 && !MadeRecorder::made.empty()) gainAtBlast = noise->AmplitudeGain();
    });
    engine.RunFor(2.5, 1.0 / 60);
    // The handler refers to a local variable, so it is removed before that goes out of scope.
    engine.FrameEnded.Unsubscribe(watch);
    EXPECT_EQ(MadeRecorder::made.size(), 1u);
    EXPECT_FLOAT_EQ(gainAtBlast, 3);
    engine.RunFor(1.0, 1.0 / 60);
    EXPECT_EQ(noise->AmplitudeGain(), 0);
}

TEST_F(WeaponKindsTest, AKindSwitchedAwayWhileItsModelIsAwayShowsItWhenSelectedAgain) {
    WeaponBase& molotov = Hold("Molotov");
    FireAt(ScreenOf({0, 0, 5}));
    EXPECT_FALSE(molotov.Model()->gameObject().ActiveSelf());
    WeaponUIElement::ButtonClicked.Raise(*rig.weapons[0]->Data);
    // The molotov is switched away during this time, so the cooldown that would bring its model
    // back cannot be relied on.
    engine.RunFor(2.0, 1.0 / 60);
    WeaponUIElement::ButtonClicked.Raise(*molotov.Data);
    // No frame is stepped after the selection, so selecting the weapon must itself show the model.
    EXPECT_TRUE(molotov.Model()->gameObject().ActiveSelf());
}
