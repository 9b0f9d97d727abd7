/*
 * Switches between a fixed list of weapons, putting away the previous one before the picked one
 * comes up. Start initializes each weapon before activating or deactivating it, then subscribes to
 * the level and weapon bar events that drive SelectWeapon and DeactivateAll. OnDisable drops those
 * subscriptions again.
 */
#include "game/weapons/weapon_controller.h"

#include "game/field/field_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "platform/core/engine.h"

WeaponController::WeaponController(const Definition& d) {
    for (WeaponBase* weapon : d.weapons) _weapons.emplace_back(weapon);
}

void WeaponController::Start() {
    _fieldController = FindObjectOfType<FieldController>();
    for (size_t i = 0; i < _weapons.size(); ++i) {
        WeaponBase& weapon = *_weapons[i];
        weapon.Initialize(*this, _fieldController.Get());
        if (i == 0) {
            weapon.Activate();
            _currentWeapon = &weapon;
        } else {
            weapon.Deactivate();
        }
    }
    // Subscribed after the loop, so an event handler finds every weapon initialized.
    LevelBehaviour::Started.Subscribe(this, &WeaponController::ResetWeaponToDefault);
    WeaponUIElement::ButtonClicked.Subscribe(this, &WeaponController::SelectWeapon);
    LevelBehaviour::Completed.Subscribe(this, &WeaponController::DeactivateAll);
}

void WeaponController::OnDisable() {
    LevelBehaviour::Started.Unsubscribe(this, &WeaponController::ResetWeaponToDefault);
    WeaponUIElement::ButtonClicked.Unsubscribe(this, &WeaponController::SelectWeapon);
    LevelBehaviour::Completed.Unsubscribe(this, &WeaponController::DeactivateAll);
}

void WeaponController::ResetWeaponToDefault() {
    // The scene always holds the default weapon; without it this is an index error.
    SelectWeapon(*_weapons.at(0)->Data);
    if (SelectedWeaponReset.HasListeners()) SelectedWeaponReset.Raise();
}

void WeaponController::SelectWeapon(const WeaponData& weaponData) {
    WeaponBase* found = nullptr;
    for (const ObjectPtr<WeaponBase>& weapon : _weapons) {
        // Matched by address: an equal copy of a definition selects nothing.
        if (!weapon || weapon->Data.get() != &weaponData) continue;
        if (found) return;  // not a single one: nothing to pick
        found = weapon.Get();
    }
    if (!found) return;
    // Deactivate comes first because the pick may be the weapon already held: it then ends up
    // active, where the opposite order would leave it hidden.
    if (_currentWeapon) _currentWeapon->Deactivate();
    _currentWeapon = found;
    found->Activate();
}

// _currentWeapon stays set, so CurrentWeapon still returns the weapon that was put away.
void WeaponController::DeactivateAll(bool) {
    for (const ObjectPtr<WeaponBase>& weapon : _weapons)
        if (weapon) weapon->Deactivate();
}

void WeaponController::OnDestroy() {
    for (const ObjectPtr<WeaponBase>& weapon : _weapons)
        if (weapon && !weapon->transform().IsChildOf(transform())) Destroy(weapon->gameObject());
}
