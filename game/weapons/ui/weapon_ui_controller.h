// The weapon bar: one button per weapon definition, cheapest level first, rebuilt each time the
// in-game panel opens; keeps the highlight on the held weapon, scrolls so that its button shows
// (at each level start and when the held weapon is reset), and locks all buttons when the level
// is completed.
#pragma once

#include <vector>

#include "game/weapons/weapon_data.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

class ScrollRect;
class Template;
class WeaponUIElement;

struct WeaponUIControllerDefinition {
    const Template* weaponUIElement = nullptr;  // the button, copied for every weapon
    float spacing = 16;                         // pixels between two buttons
    ScrollRect* scroll = nullptr;               // the area the bar scrolls in, if any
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
    ObjectPtr<ScrollRect> _scroll;
    std::vector<ObjectPtr<WeaponUIElement>> _weaponUIElements;

    void Build();
    void LayOut();
    void ScrollToSelection();
    void Listen(bool on);
    void OnLevelCompleted(bool success);
    void OnButtonClicked(const WeaponData& weaponData);
    void OnWeaponReset();
};
