// One button of the weapon bar: locked with its unlock level, for sale with its price and buy
// button, or owned with its ammunition (the infinity sign when unlimited) and selectable.
#pragma once

#include <memory>

#include "game/weapons/weapon_data.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

class Button;
class GameObject;
class Image;
class Text;
class WeaponBase;

struct WeaponUIElementDefinition {
    Image* image = nullptr;
    Image* grayoutImage = nullptr;  // the icon greyed, enabled while locked or not owned
    Button* button = nullptr;       // selects
    Button* buyButton = nullptr;
    Text* cost = nullptr;
    Image* levelBackground = nullptr;  // the lock badge
    Text* level = nullptr;
    Image* selection = nullptr;  // the highlight
    Text* amountText = nullptr;
    Image* amountInfinity = nullptr;
    GameObject* amountObject = nullptr;
};

class WeaponUIElement final : public Behaviour {
public:
    using Definition = WeaponUIElementDefinition;

    // The player picked an owned weapon.
    static inline Event<const WeaponData&> ButtonClicked;
    // The player bought a weapon (the coins are spent and the weapon owned).
    static inline Event<const WeaponData&> Bought;

    explicit WeaponUIElement(const Definition& d);

    void Initialize(std::shared_ptr<const WeaponData> weaponData);
    void ToggleSelection(bool selected);
    // Both buttons stop taking clicks.
    void DisableButtons();

    const std::shared_ptr<const WeaponData>& Weapon() const { return _weaponData; }

protected:
    void OnDisable() override;

private:
    std::shared_ptr<const WeaponData> _weaponData;
    ObjectPtr<Image> _image;
    ObjectPtr<Image> _grayoutImage;
    ObjectPtr<Button> _button;
    ObjectPtr<Button> _buyButton;
    ObjectPtr<Text> _cost;
    ObjectPtr<Image> _levelBackground;
    ObjectPtr<Text> _level;
    ObjectPtr<Image> _selection;
    ObjectPtr<Text> _amountText;
    ObjectPtr<Image> _amountInfinity;
    ObjectPtr<GameObject> _amountObject;

    void SelectWeapon();
    void BuyWeapon();
    void HasWeapon(bool owned);
    void OnFired(WeaponBase& weapon);
    void UpdateAmount();
    void ListenToSelect(bool on);
    void ListenToBuy(bool on);
    void ListenToShots(bool on);
};
