// The last few characters in the field are marked, each with an arrow over it that follows its
// body as it flies; the marks go when they leave and are never shown on a crowd still large.
#include "game/field/survivor_markers.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/support/crowd_fixture.h"

namespace {

class SurvivorMarkersTest : public CrowdTest {
protected:
    std::vector<CharController*> crowd;
    FieldController* field = nullptr;
    SurvivorMarkers* markers = nullptr;

    void SetUp() override {
        CrowdTest::SetUp();
        BuildGround();
        for (int i = 0; i < 5; ++i) crowd.push_back(&Spawn({-3.0f + 1.5f * static_cast<float>(i), 0, 0}));
        field = &Field({.fieldShape = FieldShape::Square, .fieldRadius = 5});
        markers = &field->gameObject().AddComponent<SurvivorMarkers>({.field = field, .lastFew = 3});
        engine.RunFrames(2, kStep);
    }
    // A standing character carried over the edge.
    void PutOut(CharController& person, float z) {
        person.transform().SetPosition({7, 0, z});
        engine.RunFrames(2, kStep);
    }
    // The arrows shown, in the order they were made.
    std::vector<Transform*> Arrows() const {
        std::vector<Transform*> shown;
        for (Transform* child : field->transform().Children())
            if (child->gameObject().Name() == "SurvivorArrow" && child->gameObject().ActiveSelf())
                shown.push_back(child);
        return shown;
    }
    static void ExpectOver(const Transform& arrow, const CharController& person) {
        const Vector3 spine = person.CharSpine->Position(), at = arrow.Position();
        EXPECT_NEAR(at.x, spine.x, 1e-3f);
        EXPECT_NEAR(at.z, spine.z, 1e-3f);
        EXPECT_GT(at.y, spine.y + 1.0f);
    }
};

TEST_F(SurvivorMarkersTest, TheLastThreeAreMarkedUntilEachLeavesAndAFlyingOneIsFollowed) {
    EXPECT_TRUE(markers->Marked().empty());
    EXPECT_TRUE(Arrows().empty());
    PutOut(*crowd[0], 0);
    EXPECT_TRUE(markers->Marked().empty()) << "four are still in";

    PutOut(*crowd[2], 1);
    EXPECT_EQ(markers->Marked(), (std::vector<CharController*>{crowd[1], crowd[3], crowd[4]}));
    ASSERT_EQ(Arrows().size(), 3u);
    for (size_t i = 0; i < 3; ++i) ExpectOver(*Arrows()[i], *markers->Marked()[i]);

    PutOut(*crowd[3], 2);
    PutOut(*crowd[1], 3);
    EXPECT_EQ(markers->Marked(), (std::vector<CharController*>{crowd[4]}));
    ASSERT_EQ(Arrows().size(), 1u);

    // A blast throws the last one out; its arrow keeps over it in the air until it leaves.
    field->OnWeaponHit(Weapon(2000, 4, 1), {1.5f, 0, 0});
    engine.RunFor(0.1, kStep);
    ASSERT_TRUE(crowd[4]->Ragdoll()->IsRagdoll());
    ASSERT_EQ(Arrows().size(), 1u);
    EXPECT_GT(crowd[4]->CharSpine->Position().x, 3.2f) << "on its way";
    ExpectOver(*Arrows()[0], *crowd[4]);

    ASSERT_TRUE(engine.RunUntil([&] { return field->Cleared(); }, 6 * 60, kStep));
    engine.Step(kStep);
    EXPECT_TRUE(markers->Marked().empty());
    EXPECT_TRUE(Arrows().empty());
}

}  // namespace
