/*
 * Puts the weapon projectiles and effects into the resource store, each under its own name in the
 * template folder, so that they can be found by path.
 */
#include "game/weapons/templates/weapon_templates.h"

#include <memory>
#include <string>

#include "game/weapons/weapon_data_loader.h"
#include "platform/core/engine.h"
#include "platform/core/resources.h"

namespace WeaponTemplates {

void Register() {
    // A new template has to be added here to be found by name. SmallFireTemplate is not listed,
    // because FireTemplate hands it to MolotovFire by pointer.
    const Template* all[] = {&MissileTemplate(),      &BladeTemplate(),        &DynamiteStickTemplate(),
                             &GrenadeTemplate(),      &BottleTemplate(),       &ExplosionTemplate(),
                             &GrenadeBlastTemplate(), &BigExplosionTemplate(), &SparkTemplate(),
                             &FireTemplate(),         &BatTemplate(),          &BatHitTemplate()};
    for (const Template* t : all) {
        // The templates live for the whole process; the store only points at them.
        std::shared_ptr<Template> shared(const_cast<Template*>(t), [](Template*) {});
        Resources::Register<Template>(std::string(WeaponDataLoader::TemplateFolder) + "/" + t->Name(),
                                      shared);
    }
}

}  // namespace WeaponTemplates
