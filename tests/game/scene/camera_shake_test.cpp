// The game's camera under fire, as the player sees the field: each blast is one jolt that has
// rung out before the next one lands, even with the katana's blast every 0.3 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/support/game_fixture.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_controller.h"
#include "platform/device/screen.h"
#include "platform/render/camera.h"

namespace {

class CameraShakeTest : public GameTest {
protected:
    // Held by the player from the in-game panel's bar, as a tap on its button would.
    static const WeaponBase& Hold(int32_t id) {
        WeaponController* controller = FindObjectOfType<WeaponController>();
        for (const auto& weapon : controller->Weapons())
            if (weapon && weapon->Data->Id == id) {
                WeaponUIElement::ButtonClicked.Raise(*weapon->Data);
                return *weapon;
            }
        throw std::logic_error("no weapon " + std::to_string(id));
    }
    // Where the field's centre shows.
    static Vector2 Centre() {
        const Vector3 p = Camera::Main()->WorldToScreenPoint({0, 0, 0});
        return {p.x, p.y};
    }
};

}  // namespace

TEST_F(CameraShakeTest, EachKatanaBlastIsOneJoltThatRingsOutBeforeTheNext) {
    RegisterLevels({"Shake"});
    Boot();
    ASSERT_TRUE(WaitForPlay());
    scene.tutorials->StopActiveTutorial();
    PlayerData::Instance().SetOpenWeapons({{1, -1}, {2, 40}});
    const WeaponBase& katana = Hold(2);
    Run(0.5);
    const Vector2 rest = Centre();

    // Blasts well clear of the one character, so the level goes on.
    const Vector3 aim = Camera::Main()->WorldToScreenPoint({1.5f, 0, 2.5f});
    const Vector2 finger{aim.x + katana.FingerOffset().x, aim.y - katana.FingerOffset().y};
    EventSystem::Current().QueuePointerDown(finger);
    std::vector<float> moved;    // pixels off the rest, a frame each
    std::vector<size_t> blasts;  // the frames the shake's gain rose in
    float gain = 0;
    for (int frame = 0; frame < 200; ++frame) {
        engine.Step(kStep);
        moved.push_back(glm::length(Centre() - rest));
        if (scene.cameraNoise->AmplitudeGain() > gain) blasts.push_back(moved.size() - 1);
        gain = scene.cameraNoise->AmplitudeGain();
    }
    EventSystem::Current().QueuePointerUp(finger);
    ASSERT_GE(blasts.size(), 9u) << "a blast every 0.3 s";

    const float scale = static_cast<float>(Screen::Height()) / 960;  // pixels of a 960-pixel screen
    for (size_t k = 0; k + 1 < blasts.size(); ++k) {
        const auto from = moved.begin() + static_cast<std::ptrdiff_t>(blasts[k]);
        const auto next = moved.begin() + static_cast<std::ptrdiff_t>(blasts[k + 1]);
        const float jolt = *std::max_element(from, from + 6);
        EXPECT_GT(jolt, 5 * scale) << "blast " << k << " is felt";
        EXPECT_LT(jolt, 25 * scale) << "blast " << k << " jolts, it does not throw the field about";
        // The last 0.08 s before the next blast lands: still.
        EXPECT_LT(*std::max_element(next - 5, next), 1 * scale) << "after blast " << k;
    }
}
