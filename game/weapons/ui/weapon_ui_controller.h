// The weapon bar: one button per weapon definition, cheapest level first, rebuilt each time the
// in-game panel opens; keeps the highlight on the held weapon and locks all buttons when the
// level is completed.
#pragma once

#include <vector>

#include "game/weapons/weapon_data.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

class Template;
class WeaponUIElement;

struct WeaponUIControllerDefinition {
    const Template* weaponUIElement = nullptr;  // the button, copied for every weapon
    float spacing = 16;                         // pixels between two buttons
};

class WeaponUIController final : public Behaviour {
public:
    using Definition = WeaponUIControllerDefinition;
    explicit WeaponUIController(const Definition& d = {});

    // Destroys the old buttons, listens, and builds the new bar one physics step later.
    void Initialize();

    const std::vector<ObjectPtr<WeaponUIElement>>& Elements() const { return _weaponUIElements; }

protected:
    void OnDisable() override;

private:
    const Template* _weaponUIElement;
    float _spacing;
    std::vector<ObjectPtr<WeaponUIElement>> _weaponUIElements;

    void Build();
    void LayOut();
    void Listen(bool on);
    void OnLevelCompleted(bool success);
    void OnButtonClicked(const WeaponData& weaponData);
    void OnWeaponReset();
};
