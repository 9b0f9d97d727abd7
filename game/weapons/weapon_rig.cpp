/*
 * Builds the weapon controller object and, under it, one object per weapon kind with its model,
 * pose and behaviour. The loaders and templates are registered first because loading a definition
 * resolves its templates at once. All definitions are loaded and checked before the first object
 * is created, so an error there leaves the scene untouched. The controller component comes last,
 * since it takes the finished list of weapons.
 */
#include "game/weapons/weapon_rig.h"

#include <memory>
#include <string>

#include "game/weapons/held_weapon_pose.h"
#include "game/weapons/kinds/baseball_bat_behaviour.h"
#include "game/weapons/kinds/bazooka_behaviour.h"
#include "game/weapons/kinds/dynamite_behaviour.h"
#include "game/weapons/kinds/grenade_behaviour.h"
#include "game/weapons/kinds/katana_behaviour.h"
#include "game/weapons/kinds/molotov_behaviour.h"
#include "game/weapons/templates/weapon_models.h"
#include "game/weapons/templates/weapon_templates.h"
#include "game/weapons/weapon_controller.h"
#include "game/weapons/weapon_data_loader.h"
#include "platform/core/engine.h"
#include "platform/core/resources.h"
#include "platform/render/camera.h"

namespace {

// Quick at first, settling into each landing.
AnimationCurve BounceEase() { return AnimationCurve({{0, 0, 0, 1.7f}, {1, 1, 0.4f, 0}}); }

// This order is also the order of the loaded data, the controller's list and rig.weapons, so
// moving an entry moves the weapon in all of them.
const WeaponKind kKinds[] = {WeaponKind::Bazooka,  WeaponKind::Katana,  WeaponKind::Grenade,
                             WeaponKind::Dynamite, WeaponKind::Molotov, WeaponKind::BaseballBat};

WeaponBase& AddKind(WeaponKind kind, GameObject& object, const WeaponBaseDefinition& d) {
    switch (kind) {
        case WeaponKind::Bazooka:
            return object.AddComponent<BazookaBehaviour>(d);
        case WeaponKind::Katana:
            return object.AddComponent<KatanaBehaviour>(d);
        case WeaponKind::Dynamite:
            return object.AddComponent<DynamiteBehaviour>(d);
        case WeaponKind::Grenade: {
            GrenadeBehaviourDefinition g;
            // Copies the shared part into the larger grenade definition, which leaves only the
            // grenade's own easing to fill in.
            static_cast<WeaponBaseDefinition&>(g) = d;
            g.ease = BounceEase();
            return object.AddComponent<GrenadeBehaviour>(g);
        }
        case WeaponKind::Molotov:
            return object.AddComponent<MolotovBehaviour>(d);
        case WeaponKind::BaseballBat:
            return object.AddComponent<BaseballBatBehaviour>(d);
    }
    // The switch has no default, so a value outside the listed kinds ends up here.
    throw std::logic_error("unknown weapon kind");
}

}  // namespace

WeaponRig BuildWeaponRig(const WeaponRigDefinition& def) {
    WeaponDataLoader::Install();
    WeaponTemplates::Register();
    // Filled in the order of kKinds: data[i] belongs to kKinds[i] in the build loop below.
    std::vector<std::shared_ptr<const WeaponData>> data;
    for (WeaponKind kind : kKinds)
        data.push_back(
            Resources::Load<WeaponData>(std::string(WeaponDataLoader::Folder) + "/" + WeaponKindName(kind)));
    // The result is dropped; the call is made for its checks. It also covers files in the folder
    // that belong to none of the kinds above, and ids used twice.
    WeaponDataLoader::LoadAll();  // every definition of the folder, checked together

    WeaponRig rig;
    GameObject& controllerObject = GameObject::Create("WeaponController", def.parent);
    std::vector<WeaponBase*> weapons;
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        GameObject& object = GameObject::Create(WeaponKindName(kKinds[i]), &controllerObject.transform());
        if (def.camera)
            object.transform().SetPositionAndRotation(def.camera->transform().Position(),
                                                      def.camera->transform().Rotation());
        // Built before the components, because both the pose and the weapon are given parts of it.
        const WeaponModel model = BuildWeaponModel(kKinds[i], object.transform());
        object.AddComponent<HeldWeaponPose>(
            {.model = model.model, .body = model.body, .aimPoint = model.aimPoint, .outline = model.outline});
        WeaponBase& weapon = AddKind(kKinds[i], object,
                                     {.data = data[i],
                                      .vCam = def.vCam,
                                      .model = model.model,
                                      .aimPoint = model.aimPoint,
                                      .groundLayer = def.groundLayer});
        // The same weapon goes into two lists: plain pointers for the controller's definition,
        // ObjectPtr handles for the caller.
        weapons.push_back(&weapon);
        rig.weapons.emplace_back(weapon);
    }
    rig.controller = &controllerObject.AddComponent<WeaponController>({.weapons = weapons});
    return rig;
}
