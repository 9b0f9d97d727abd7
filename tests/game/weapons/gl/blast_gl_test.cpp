// Each kind's blast drawn through SDL's offscreen video driver, as a sequence of frames from
// the moment it goes off: a white-hot core and glare at once, gone again within half a second.
// BLAST_SCREENSHOTS=DIR keeps the frames (blast_<kind>_<milliseconds>.png) to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/scene/crowd_level.h"
#include "game/weapons/templates/weapon_templates.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "support/gl_window.h"

namespace {

class BlastGlTest : public GlWindowTest {
protected:
    BlastGlTest() : GlWindowTest({.offscreen = true, .width = 360, .height = 360}) {}

    void SetUp() override {
        GlWindowTest::SetUp();
        if (IsSkipped()) return;
        GameObject& cam = GameObject::Create("Main Camera");
        cam.transform().SetPosition({0, 8, -9});
        cam.transform().LookAt(Vector3{0, 0.6f, 0});
        cam.AddComponent<Camera>();
        GameObject& sun = GameObject::Create("Sun");
        sun.transform().SetEulerAngles({55, -35, 0});
        sun.AddComponent<Light>();
        BuildGround({0.31f, 0.5f, 0.35f, 1});  // the largest level's floor
    }
};

// Near white: the core's heat or the glare.
bool White(Color c) { return std::min({c.r, c.g, c.b}) > 0.9f; }

}  // namespace

TEST_F(BlastGlTest, EachKindGoesOffWhiteHotAndClearsWithinHalfASecond) {
    const Template* kinds[] = {
        &WeaponTemplates::ExplosionTemplate(),    &WeaponTemplates::GrenadeBlastTemplate(),
        &WeaponTemplates::BigExplosionTemplate(), &WeaponTemplates::SparkTemplate(),
        &WeaponTemplates::FireTemplate(),         &WeaponTemplates::BatHitTemplate()};
    window.Frames(2, 1.0 / 60);  // the bare scene drawn once
    for (const Template* kind : kinds) {
        SCOPED_TRACE(kind->Name());
        GameObject& blast = Instantiate(*kind, Vector3{0, 0, 0}, Quaternions::Euler(90, 0, 0));
        const Vector3 centre = Camera::Main()->WorldToScreenPoint({0, 0.5f, 0});
        const UiRect around{{centre.x - 40, centre.y - 40}, {centre.x + 40, centre.y + 40}};
        double shown = 0;
        int whiteAtFirst = 0, whiteAtEnd = 0;
        for (double at : {0.02, 0.06, 0.12, 0.2, 0.35, 0.55, 0.8}) {
            window.Frames(1, at - shown);
            shown = at;
            const PixelImage frame = window.Shown();
            KeepFrame(frame, "BLAST_SCREENSHOTS",
                      "blast_" + kind->Name() + "_" + std::to_string(static_cast<int>(at * 1000)));
            const int white = CountPixels(frame, around, White);
            if (at < 0.03) whiteAtFirst = white;
            if (at > 0.5) whiteAtEnd = std::max(whiteAtEnd, white);
        }
        EXPECT_GT(whiteAtFirst, 150) << "white-hot at once";
        EXPECT_LT(whiteAtEnd, 20) << "the glare is gone";
        Destroy(blast);
        window.Frames(1, 3);  // everything of it ended
    }
}
