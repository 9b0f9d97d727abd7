// The field: who a hit reaches (strict radius, ground-projected spines, the centre's height,
// props at half the radius), the out-of-field count and the in-game panel it feeds.
#include "game/field/field_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/support/crowd_fixture.h"

namespace {

// Puts a FieldController among spawned characters, sends it weapon hits or carries characters
// across its border, and reads back ragdolls, trails, velocities, the out-of-field list and the
// in-game panel. Order matters: a field knows only the characters that exist when it starts, so
// the crowd is spawned before Field() and frames are run before the first hit. From then on
// control runs through events: a character reports that it is out, the field counts it once and
// updates the panel, and the last one raises AllCharsOutOfField.
class FieldTest : public CrowdTest {};

// One character at the origin (its spine straight above it) and a hit centre per case.
TEST_F(FieldTest, HitReachesOnlyCharactersStrictlyWithinTheRadiusOfTheirGroundPoint) {
    const float r = 3.0f;
    struct Case {
        Vector3 center;
        bool hit;
    };
    const float h = 1.8f;  // high above the ground: reaches sqrt(r^2 - h^2) = 2.4 on the ground
    // The reach is strict, so a centre exactly 3 away misses and one 2.999 away hits. At height
    // 1.8 the squared distances are 2.39² + 1.8² = 8.95, under 9 and a hit, and 2.41² + 1.8² =
    // 9.05, a miss. A centre below the ground counts like one above it, and one straight overhead
    // at the full radius misses.
    for (const Case& c : {Case{{r, 0, 0}, false}, Case{{r - 0.001f, 0, 0}, true}, Case{{0, 0, -r}, false},
                          Case{{0, 0, 0}, true}, Case{{2.39f, h, 0}, true}, Case{{2.41f, h, 0}, false},
                          Case{{0, h, 2.39f}, true}, Case{{0, -h, 2.41f}, false}, Case{{0, r, 0}, false}}) {
        CharController& person = Spawn();
        FieldController& field = Field();
        engine.Step(kStep);
        // With no force, only the reach decides the result: a character within it goes limp even
        // when nothing pushes it.
        field.OnWeaponHit(Weapon(0, r), c.center);
        EXPECT_EQ(person.Ragdoll()->IsRagdoll(), c.hit)
            << "centre " << c.center.x << ", " << c.center.y << ", " << c.center.z;
        EXPECT_EQ(person.Trail()->Enabled(), c.hit);
        // Both objects go at once, so the next case's field starts with its own character alone.
        DestroyImmediate(&field.gameObject());
        DestroyImmediate(&person.gameObject());
    }
}

TEST_F(FieldTest, PropsAreReachedWithinHalfTheRadiusAndPushedOverTheWholeRadius) {
    // Without gravity the crates hang still, so any velocity they have must come from the hit.
    Physics::Configure({.gravity = {0, 0, 0}});
    const float r = 5.0f;
    auto crate = [](const char* name, Vector3 at) -> GameObject& {
        GameObject& go = GameObject::Create(name);
        go.transform().SetPosition(at);
        go.AddComponent<BoxCollider>({.size = {0.5f, 0.5f, 0.5f}});
        go.AddComponent<Rigidbody>({.mass = 1});
        return go;
    };
    // Half of the radius 5 is 2.5: this crate at 2 is reached, while the one at 3 is not. The
    // character also stands at 3 and is reached, since characters count over the whole radius.
    GameObject& near = crate("near", {0.4f * r, 0, 0});
    GameObject& far = crate("far", {0, 0, 0.6f * r});
    // A prop may lack a Rigidbody; it sits between the two crates so that the hit has to get past
    // it.
    GameObject& still = GameObject::Create("no body");
    still.AddComponent<BoxCollider>();
    CharController& person = Spawn({-0.6f * r, 0, 0});
    FieldController& field = Field({.props = {&near, &still, &far}});
    engine.Step(kStep);
    field.OnWeaponHit(Weapon(100, r), {0, 0, 0});
    engine.Step(0.02);
    // The crate is 2 from the centre, so 1 - 2/5 = 0.6 of the force remains, and 60 N on 1 kg for
    // 0.02 s gives 1.2 m/s. A fall-off measured over half the radius would leave only 0.2 of it,
    // or 0.4 m/s.
    const Vector3 pushed = near.GetComponent<Rigidbody>()->Velocity();
    // Full strength at the centre falling to none at the radius: 100 N for 0.02 s at 60 %.
    EXPECT_NEAR(pushed.x, 100 * 0.6f * 0.02f, 0.05f);
    EXPECT_EQ(glm::length(far.GetComponent<Rigidbody>()->Velocity()), 0);
    EXPECT_TRUE(person.Ragdoll()->IsRagdoll());
}

TEST_F(FieldTest, CharactersAlreadyOutArePushedAgain) {
    Physics::Configure({.gravity = {0, 0, 0}});
    CharController& person = Spawn({9, 0, 0});
    FieldController& field = Field();
    // Two frames are enough for a character spawned outside to be reported and go limp. Its trail
    // stays off, because the trail belongs to a hit and not to leaving the field.
    engine.RunFrames(2, kStep);
    ASSERT_EQ(field.OutOfFieldChars().size(), 1u);
    ASSERT_TRUE(person.Ragdoll()->IsRagdoll());
    ASSERT_FALSE(person.Trail()->Enabled());
    // The centre is 1 to the left of the character, so the push goes along +x, further out.
    field.OnWeaponHit(Weapon(500, 3), {8, 0, 0});
    EXPECT_TRUE(person.Trail()->Enabled());
    engine.RunFor(0.1, kStep);
    EXPECT_GT(person.CharSpine->gameObject().GetComponent<Rigidbody>()->Velocity().x, 0.5f);
    // Being pushed again must not add a second entry.
    EXPECT_EQ(field.OutOfFieldChars().size(), 1u);
}

// Characters leave by being carried out (their kinematic spines follow their roots).
TEST_F(FieldTest, KillCountRisesOncePerCharacterAndTheLastOneEndsTheField) {
    InGamePanel& panel = ShowInGamePanel();
    std::vector<int> shown;
    panel.KillCountChanged.Subscribe([&](int n) { shown.push_back(n); });
    std::vector<Vector3> earnedAt;
    panel.MoneyEarned.Subscribe([&](Vector3 p) { earnedAt.push_back(p); });
    std::vector<CharController*> crowd = {&Spawn({-2, 0, 0}), &Spawn({0, 0, 2}), &Spawn({2, 0, 0})};
    FieldController& field = Field({.fieldShape = FieldShape::Square, .fieldRadius = 5});
    int ends = 0;
    field.AllCharsOutOfField.Subscribe([&] { ++ends; });

    // The field looks for its panel about half a second after it starts: not yet at 0.45 s, done
    // by 0.55 s. On finding it the field shows the count at once, hence the single 0.
    engine.RunFor(0.45, kStep);
    EXPECT_EQ(field.Panel(), nullptr);
    engine.RunFor(0.1, kStep);
    EXPECT_EQ(field.Panel(), &panel);
    EXPECT_EQ(shown, (std::vector<int>{0}));

    for (size_t i = 0; i < crowd.size(); ++i) {
        // The half side is 5, so x = 6 is outside; the different z values keep the three apart.
        crowd[i]->transform().SetPosition({6, 0, static_cast<float>(i)});
        engine.RunFrames(2, kStep);
        EXPECT_EQ(field.OutOfFieldChars().size(), i + 1);
        EXPECT_EQ(shown.back(), static_cast<int>(i + 1));
        EXPECT_EQ(ends, i + 1 == crowd.size() ? 1 : 0) << "after " << i + 1 << " out";
        crowd[i]->CharOutOfField.Raise(crowd[i]);  // a second report is not counted
        EXPECT_EQ(field.OutOfFieldChars().size(), i + 1);
    }
    ASSERT_EQ(earnedAt.size(), 3u);
    // The money is earned where the character left, near x = 6, with some slack because the spine
    // is not exactly at the root.
    EXPECT_NEAR(earnedAt[2].x, 6, 0.3f);
    engine.RunFor(2, kStep);
    // A hit that reaches everyone after the end throws them about again, yet neither the end nor
    // the kill count may repeat.
    field.OnWeaponHit(Weapon(500, 20), {0, 0, 0});
    engine.RunFor(2, kStep);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(panel.KillCount(), 3);
}

TEST_F(FieldTest, WithoutAPanelKillsAreStillCountedAndTheFieldStillEnds) {
    CharController& person = Spawn();
    FieldController& field = Field({.fieldRadius = 4});
    int ends = 0;
    field.AllCharsOutOfField.Subscribe([&] { ++ends; });
    // Runs past the moment of the panel search, so the character leaves when the field has already
    // looked and found nothing.
    engine.RunFor(1, kStep);
    person.transform().SetPosition({0, 0, 5});
    engine.RunFrames(2, kStep);
    EXPECT_EQ(field.OutOfFieldChars().size(), 1u);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(field.Panel(), nullptr);
}

TEST_F(FieldTest, PanelIsLookedUpOnRealTimeEvenWhileTimeStands) {
    InGamePanel& panel = ShowInGamePanel();
    Spawn();
    FieldController& field = Field();
    // With game time stopped, a search that waited on game time would never happen.
    Time::SetTimeScale(0);
    engine.RunFor(0.6, kStep);
    EXPECT_EQ(field.Panel(), &panel);
    EXPECT_EQ(panel.KillCount(), 0);
    Time::SetTimeScale(1);
}

TEST_F(FieldTest, FieldWithoutCharactersNeverEnds) {
    ShowInGamePanel();
    FieldController& field = Field();
    int ends = 0;
    field.AllCharsOutOfField.Subscribe([&] { ++ends; });
    engine.RunFor(1, kStep);
    // No characters out of no characters must not be taken for everybody being out, neither at the
    // start nor after a hit.
    field.OnWeaponHit(Weapon(500, 20), {0, 0, 0});
    engine.RunFor(1, kStep);
    Spawn({20, 0, 0});  // added after the start: neither hit nor counted
    engine.RunFor(1, kStep);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(field.Chars().empty());
}

TEST_F(FieldTest, EveryCharacterGetsTheFieldsShape) {
    std::vector<Transform*> corners;
    for (Vector3 at : {Vector3{-3, 0, -3}, Vector3{3, 0, -3}, Vector3{0, 0, 4}}) {
        GameObject& corner = GameObject::Create("Corner");
        corner.transform().SetPosition(at);
        corners.push_back(&corner.transform());
    }
    CharController& inside = Spawn({0, 0, 0});
    // The triangle's lower edge is at z = -3, so this character is 0.5 beyond it, though well
    // within 8.75 of the centre. Were the shape not handed on to the characters, it would count as
    // inside.
    CharController& outside = Spawn({0, 0, -3.5f});  // inside the circle of the same size
    FieldController& field =
        Field({.fieldShape = FieldShape::NGon, .fieldRadius = 8.75f, .nGonCorners = corners});
    engine.RunFrames(3, kStep);
    EXPECT_TRUE(inside.SpineBehaviour()->IsInField());
    EXPECT_FALSE(outside.SpineBehaviour()->IsInField());
    EXPECT_EQ(field.OutOfFieldChars().size(), 1u);
}

TEST_F(FieldTest, DisabledFieldStopsListening) {
    CharController& person = Spawn();
    FieldController& field = Field();
    engine.Step(kStep);
    // The field is the one listener, so the count falling to 0 shows that disabling it
    // unsubscribes.
    EXPECT_EQ(person.CharOutOfField.ListenerCount(), 1u);
    field.SetEnabled(false);
    EXPECT_EQ(person.CharOutOfField.ListenerCount(), 0u);
}

}  // namespace
