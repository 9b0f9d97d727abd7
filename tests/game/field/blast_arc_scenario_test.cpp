// Each shipped weapon's blast over real physics: a character standing within its reach leaves
// the ground in an arc (up, across and down again, away from the blast), where a weak lift
// would only topple it on the spot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/support/crowd_fixture.h"
#include "game/weapons/templates/weapon_templates.h"
#include "game/weapons/weapon_data_loader.h"
#include "platform/core/resources.h"

namespace {

class BlastArcScenarioTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        BuildGround();
        WeaponDataLoader::Install();
        WeaponTemplates::Register();
    }
};

// One character's flight after the blast, in metres: how high the spine rose, how far out it
// was at its highest and when it first came down again.
struct Flight {
    std::string weapon;
    float reach = 0;  // the character's distance from the blast, as a share of its radius
    CharController* person = nullptr;
    Vector3 start{0}, blast{0};
    float rise = 0, peakAt = 0, landedAt = -1;
    bool away = true;  // every step of the way outwards from the blast

    void Watch() {
        const Vector3 s = person->CharSpine->Position();
        const float out = glm::length(Vector3{s.x - start.x, 0, s.z - start.z});
        if (s.y - start.y > rise) rise = s.y - start.y, peakAt = out;
        if (landedAt < 0 && rise > 0.3f && s.y < 0.5f) {
            landedAt = out;
            const Vector3 outwards = glm::normalize(Vector3{start.x - blast.x, 0, start.z - blast.z});
            away = glm::dot(Vector3{s.x - start.x, 0, s.z - start.z}, outwards) > 0.9f * out;
        }
    }
};

}  // namespace

TEST_F(BlastArcScenarioTest, ACharacterHitByEachWeaponFliesInAnArcAwayFromTheBlast) {
    FieldController& field = Field({.fieldRadius = 500});  // nobody goes out: the flight is what counts
    std::vector<Flight> flights;
    float x = 0;
    for (const char* weapon : {"Bazooka", "Katana", "Grenade", "Dynamite", "Molotov", "BaseballBat"})
        for (float reach : {0.25f, 0.5f}) {
            // Far apart, so the ragdolls never meet.
            flights.push_back({.weapon = weapon, .reach = reach, .person = &Spawn({x, 0, 0}, 30)});
            x += 40;
        }
    engine.Step(kStep);
    for (Flight& f : flights) {
        const auto data = Resources::Load<WeaponData>("WeaponData/" + f.weapon);
        f.start = f.person->CharSpine->Position();
        f.blast = f.person->transform().Position() + Vector3{f.reach * data->ExplosionRadius, 0, 0};
        field.OnWeaponHit(*data, f.blast);
    }
    for (int i = 0; i < 300; ++i) {
        engine.Step(kStep);
        for (Flight& f : flights) f.Watch();
    }
    for (const Flight& f : flights) {
        SCOPED_TRACE(f.weapon + " at " + std::to_string(f.reach) + " of its radius");
        if (f.reach < 0.3f) {
            EXPECT_GT(f.rise, 3.0f) << "a near hit throws high";
            EXPECT_GT(f.landedAt, 4.0f);
        } else {
            EXPECT_GT(f.rise, 1.2f) << "off the ground, not toppled";
            EXPECT_GT(f.landedAt, 3.5f) << "carried across, not dropped on the spot";
        }
        // An arc: the top comes on the way, neither straight up nor at the end of a slide.
        EXPECT_GT(f.peakAt, 0.2f * f.landedAt);
        EXPECT_LT(f.peakAt, 0.8f * f.landedAt);
        EXPECT_TRUE(f.away);
    }
}
