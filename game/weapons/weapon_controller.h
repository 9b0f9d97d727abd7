// Owns the weapon instances: holds the default one at every level start, switches on the
// weapon bar's pick, and puts every weapon away when the level is completed.
#pragma once

#include <vector>

#include "game/weapons/weapon_base.h"
#include "game/weapons/weapon_data.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

class FieldController;

struct WeaponControllerDefinition {
    std::vector<WeaponBase*> weapons{};  // the first is the default weapon
};

class WeaponController final : public Behaviour {
public:
    using Definition = WeaponControllerDefinition;

    // After ResetWeaponToDefault has selected the default weapon.
    static inline Event<> SelectedWeaponReset;

    explicit WeaponController(const Definition& d = {});

    void ResetWeaponToDefault();

    WeaponBase* CurrentWeapon() const { return _currentWeapon.Get(); }
    const std::vector<ObjectPtr<WeaponBase>>& Weapons() const { return _weapons; }

protected:
    void Start() override;
    void OnDisable() override;
    // The held weapon hangs under the camera: it goes with its controller, not after it.
    void OnDestroy() override;

private:
    std::vector<ObjectPtr<WeaponBase>> _weapons;
    ObjectPtr<FieldController> _fieldController;
    ObjectPtr<WeaponBase> _currentWeapon;

    void SelectWeapon(const WeaponData& weaponData);
    void DeactivateAll(bool success);
};
