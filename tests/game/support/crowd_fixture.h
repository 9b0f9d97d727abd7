// Shared by the field and character tests: an engine on the manual clock with real physics,
// characters from the game's template, a field, a stand-in weapon, and the in-game panel.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/characters/char_controller.h"
#include "game/characters/char_spine_behaviour.h"
#include "game/characters/character_template.h"
#include "game/characters/ragdoll_controller.h"
#include "game/field/field_controller.h"
#include "game/scene/crowd_level.h"
#include "game/screens/in_game_panel.h"
#include "game/weapons/weapon_data.h"
#include "platform/physics/physics.h"
#include "support/engine_fixture.h"
#include "toolkit/navigation/navigation_scene.h"
#include "toolkit/utils/random.h"

inline WeaponData Weapon(float force, float radius, float upward = 0) {
    WeaponData w;
    w.ExplosionForce = force;
    w.ExplosionRadius = radius;
    w.ExplosionUpward = upward;
    return w;
}

class CrowdTest : public EngineTest {
protected:
    static constexpr double kStep = 1.0 / 60.0;

    void SetUp() override { Random::SetSeed(7); }

    static CharController& Spawn(Vector3 at = {0, 0, 0}, float yaw = 0, int look = 0) {
        return Instantiate<CharController>(CharacterTemplate::Make(CharacterTemplate::CrowdLook(look)), at,
                                           Quaternions::Euler(0, yaw, 0));
    }
    static FieldController& Field(const FieldControllerDefinition& d = {}) {
        return GameObject::Create("Field").AddComponent<FieldController>(d);
    }
    // The navigation root with the in-game panel shown.
    static InGamePanel& ShowInGamePanel() {
        NavigationScene navigation = NavigationScene::Build();
        InGamePanel& panel = navigation.AddPanel<InGamePanel>("InGamePanel");
        navigation.panels->Open("InGamePanel");
        return panel;
    }
    void Run(double seconds) { engine.RunFor(seconds, kStep); }

    static std::vector<Rigidbody*> Bodies(const CharController& c) {
        return c.gameObject().GetComponentsInChildren<Rigidbody>();
    }
    static bool AllKinematic(const CharController& c, bool kinematic) {
        for (Rigidbody* b : Bodies(c))
            if (b->IsKinematic() != kinematic) return false;
        return true;
    }
    // The widest gap between the two sides of any joint of the character.
    static float MaxJointGap(const CharController& c) {
        float widest = 0;
        for (Joint* j : c.gameObject().GetComponentsInChildren<Joint>())
            widest = std::max(widest, glm::length(j->AnchorOnBody() - j->AnchorOnConnectedBody()));
        return widest;
    }
    static bool Finite(const Vector3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }
};
