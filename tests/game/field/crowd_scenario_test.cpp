// Whole characters on a field over real physics on the manual clock: a strong blast at the
// edge puts one out for good, a soft one at the centre lets one rest, stand up and be hit
// again, and a long bombardment never tears a ragdoll apart or breeds a NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/characters/character_animations.h"
#include "game/support/crowd_fixture.h"
#include "platform/animation/animation.h"

namespace {

// Made before the character, so each frame it reads the spine just before the character's own
// test does: the last reading is where the ragdoll lay when its rest was reported.
class SpineWatch final : public Behaviour {
public:
    ObjectPtr<Transform> spine;
    Vector3 last{0, 0, 0};

protected:
    void Update() override {
        if (spine) last = spine->Position();
    }
};

class CrowdScenarioTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        BuildGround();
    }
};

TEST_F(CrowdScenarioTest, StrongBlastNearTheEdgePutsACharacterOutOnceAndForGood) {
    CharController& person = Spawn({7.5f, 0, 0}, 90);
    FieldController& field = Field();
    int outs = 0, ends = 0, restsAfterOut = 0;
    person.CharOutOfField.Subscribe([&](CharController*) { ++outs; });
    field.AllCharsOutOfField.Subscribe([&] { ++ends; });
    engine.Step(kStep);
    person.SpineBehaviour()->FallStopped.Subscribe([&] {
        if (outs > 0) ++restsAfterOut;
    });
    field.OnWeaponHit(Weapon(2000, 4, 1), {6, 0, 0});
    engine.RunFor(6, kStep);
    EXPECT_EQ(outs, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(restsAfterOut, 0);
    EXPECT_EQ(field.OutOfFieldChars().size(), 1u);
    EXPECT_GT(person.CharSpine->Position().x, 8.75f);
    EXPECT_TRUE(person.Ragdoll()->IsRagdoll());
    EXPECT_LT(person.CharSpine->gameObject().GetComponent<Rigidbody>()->Velocity().x, 0.5f);  // lying there
}

// Out of play a ragdoll costs the simulation nothing once it lies still: it is frozen where it
// came to rest, as kinematic as a standing figure, until a later hit pushes it on.
TEST_F(CrowdScenarioTest, AnOutRagdollAtRestIsFrozenWhereItLiesUntilAHitPushesItOn) {
    CharController& person = Spawn({7.5f, 0, 0}, 90);
    FieldController& field = Field();
    engine.Step(kStep);
    field.OnWeaponHit(Weapon(2000, 4, 1), {6, 0, 0});
    engine.RunFor(0.5, kStep);
    EXPECT_FALSE(person.Ragdoll()->Frozen()) << "still flying";
    engine.RunFor(5.5, kStep);
    ASSERT_EQ(field.OutOfFieldChars().size(), 1u);
    EXPECT_TRUE(person.Ragdoll()->Frozen());
    EXPECT_TRUE(AllKinematic(person, true));
    const Vector3 lying = person.CharSpine->Position();
    EXPECT_LT(lying.y, 0.5f) << "on the ground";
    engine.RunFor(1, kStep);
    EXPECT_EQ(person.CharSpine->Position(), lying);

    field.OnWeaponHit(Weapon(2000, 4, 1), lying - Vector3{1.5f, 0, 0});
    engine.RunFor(0.2, kStep);
    EXPECT_TRUE(AllKinematic(person, false));
    EXPECT_GT(glm::distance(person.CharSpine->Position(), lying), 0.2f) << "pushed on";
    engine.RunFor(6, kStep);
    EXPECT_TRUE(person.Ragdoll()->Frozen()) << "and frozen again once it lies still";
    EXPECT_EQ(field.OutOfFieldChars().size(), 1u);
}

// Knocked-out ragdolls pass through each other (so those at the field's edge pile up into no
// island that never sleeps) and still meet the ground and everything else.
TEST_F(CrowdScenarioTest, OutRagdollsPassThroughEachOtherButNotTheGround) {
    CharController& first = Spawn({10, 0, 0}, 90);
    CharController& second = Spawn({10, 0, 0.05f}, 90, 1);  // all but in the same place
    Field();
    engine.RunFor(3, kStep);
    for (CharController* c : {&first, &second}) {
        ASSERT_FALSE(c->SpineBehaviour()->IsInField());
        for (Rigidbody* b : Bodies(*c)) EXPECT_EQ(b->gameObject().Layer(), kKnockedOutLayer);
        EXPECT_GT(c->CharSpine->Position().y, 0.05f) << "above the ground";
    }
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(kKnockedOutLayer, kKnockedOutLayer));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kKnockedOutLayer, kCharacterLayer));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kKnockedOutLayer, kGroundLayer));
    EXPECT_LT(glm::distance(first.CharSpine->Position(), second.CharSpine->Position()), 0.3f)
        << "fallen through each other, not pushed apart";
}

TEST_F(CrowdScenarioTest, SoftBlastAtTheCentreLetsACharacterRestStandUpUnderItsRagdollAndBeHitAgain) {
    SpineWatch& watch = GameObject::Create("Watch").AddComponent<SpineWatch>();
    CharController& person = Spawn({0, 0, 0});
    watch.spine = person.CharSpine;
    FieldController& field = Field();
    int rests = 0;
    engine.Step(kStep);
    person.SpineBehaviour()->FallStopped.Subscribe([&] { ++rests; });
    Animator& animator = *person.GetComponent<Animator>();

    for (int round = 1; round <= 2; ++round) {
        field.OnWeaponHit(Weapon(300, 3, 0.5f), person.transform().Position() + Vector3{0.8f, 0, 0.3f});
        ASSERT_TRUE(person.Ragdoll()->IsRagdoll());
        ASSERT_TRUE(engine.RunUntil([&] { return rests == round; }, 600, kStep)) << "round " << round;
        // Standing again where the ragdoll came to rest, at the height it started.
        const Vector3 spine = watch.last, root = person.transform().Position();
        EXPECT_FALSE(person.Ragdoll()->IsRagdoll());
        EXPECT_TRUE(AllKinematic(person, true));
        EXPECT_FLOAT_EQ(root.y, 0);
        engine.Step(kStep);  // the animator takes the figure over this frame
        EXPECT_EQ(animator.Controller(), CharacterAnimations::RecoveryController());
        EXPECT_NE(animator.CurrentState(), "Idle0") << "round " << round;
        EXPECT_NEAR(glm::length(Vector3{spine.x - root.x, 0, spine.z - root.z}), 0, 1e-4f);
        engine.RunFor(3, kStep);  // the stand-up plays out
        EXPECT_EQ(animator.CurrentState().rfind("Idle", 0), 0u) << animator.CurrentState();
        EXPECT_GT(person.CharSpine->Position().y, 1.0f) << "upright after round " << round;
        EXPECT_TRUE(person.SpineBehaviour()->IsInField());
    }
    EXPECT_TRUE(field.OutOfFieldChars().empty());
}

// Blasts every half second among five characters, out or not, for half a minute.
TEST_F(CrowdScenarioTest, RepeatedBlastsForHalfAMinuteNeverTearARagdollApartNorMakeANaN) {
    std::vector<CharController*> crowd;
    for (int i = 0; i < 5; ++i) crowd.push_back(&Spawn({1.5f * static_cast<float>(i - 2), 0, 0}, 0, i));
    FieldController& field = Field();
    engine.Step(kStep);
    float widestGap = 0;
    bool finite = true;
    const int frames = 30 * 60;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame % 30 == 0) {
            const float t = static_cast<float>(frame) * 0.37f;
            field.OnWeaponHit(Weapon(2500, 4, 1), {3 * std::sin(t), 0, 2 * std::cos(t * 1.3f)});
        }
        engine.Step(kStep);
        for (CharController* person : crowd) {
            widestGap = std::max(widestGap, MaxJointGap(*person));
            for (Rigidbody* b : Bodies(*person))
                finite =
                    finite && Finite(b->Position()) && Finite(b->Velocity()) && Finite(b->AngularVelocity());
        }
        ASSERT_TRUE(finite) << "frame " << frame;
    }
    EXPECT_LT(widestGap, 0.05f);
    EXPECT_FALSE(field.OutOfFieldChars().empty());
}

// A ground that ends a little past the field: a ragdoll blown over its edge falls into the
// void, is out, and once far below no longer costs the simulation anything.
class FallTest : public CrowdTest {};

TEST_F(FallTest, RagdollThatFellFarBelowIsTakenOutOfTheSimulation) {
    GameObject& ground = GameObject::Create("Island");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>({.size = {11, 1, 11}});
    CharController& person = Spawn({4, 0, 0});
    CharController& bystander = Spawn({-2, 0, 0});
    FieldController& field = Field({.fieldRadius = 4.5f});
    engine.Step(kStep);
    field.OnWeaponHit(Weapon(2000, 3, 1), {3, 0, 0});
    ASSERT_TRUE(engine.RunUntil([&] { return person.Ragdoll()->FellAway(); }, 6 * 60, kStep));
    EXPECT_EQ(field.OutOfFieldChars().size(), 1u);
    EXPECT_EQ(Physics::World().BodyCount(), kRagdollBoneCount);  // the bystander's, standing
    EXPECT_FALSE(bystander.Ragdoll()->IsRagdoll());
    const float depth = person.CharSpine->Position().y;
    field.OnWeaponHit(Weapon(2000, 100, 1), {4, -30, 0});  // pushes nothing that is gone
    engine.RunFor(1, kStep);
    EXPECT_FLOAT_EQ(person.CharSpine->Position().y, depth);
    EXPECT_EQ(Physics::World().AwakeBodyCount(), 11u);  // the bystander, knocked down
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

}  // namespace
