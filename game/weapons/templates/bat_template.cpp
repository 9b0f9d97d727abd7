// The thrown bat: its length lies along its right axis, so spinning about its forward axis
// (pointed up by the weapon) sweeps it flat over the ground.
#include "game/weapons/helpers/baseball_bat_handler.h"
#include "game/weapons/templates/template_parts.h"
#include "game/weapons/templates/weapon_templates.h"
#include "platform/core/engine.h"

using namespace TemplateParts;

namespace WeaponTemplates {

const Template& BatTemplate() {
    static const Template t(Bat, [](GameObject& root) {
        Transform& r = root.transform();
        const Color wood{0.7f, 0.48f, 0.25f, 1};
        Part(r, "Barrel", Meshes::Capsule(0.03f, 0.3f, 12), wood, {0.07f, 0, 0}, {0, 0, 90});
        Part(r, "Handle", Meshes::Cylinder(0.013f, 0.18f, 8), wood, {-0.14f, 0, 0}, {0, 0, 90});
        Part(r, "Knob", Meshes::Cylinder(0.02f, 0.015f, 8), {0.15f, 0.15f, 0.17f, 1}, {-0.23f, 0, 0},
             {0, 0, 90});
        std::vector<Transform*> hitPoints;
        for (float x : {-0.2f, -0.07f, 0.07f, 0.2f}) {
            GameObject& point = GameObject::Create("HitPoint", &r);
            point.transform().SetLocalPosition({x, 0, 0});
            hitPoints.push_back(&point.transform());
        }
        root.AddComponent<BaseballBatHandler>({.hitPoints = hitPoints});
    });
    return t;
}

}  // namespace WeaponTemplates
