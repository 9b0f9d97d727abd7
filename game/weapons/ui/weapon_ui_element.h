// One button of the weapon bar: locked with its unlock level, for sale with its price and buy
// button (dimmed, with the price in red, while the balance cannot pay it), or owned with its
// ammunition (the infinity sign when unlimited) and selectable. A purchase pops the button.
#pragma once

#include <memory>

#include "game/weapons/weapon_data.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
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
    bool Selected() const;
    // Both buttons stop taking clicks.
    void DisableButtons();

    const std::shared_ptr<const WeaponData>& Weapon() const { return _weaponData; }
    // The balance pays the price (exactly enough does).
    bool CanAfford() const;

    // The buy button and the price while the balance cannot pay, over their template colours.
    static constexpr Color UnaffordableBuy{0.36f, 0.3f, 0.32f, 1};
    static constexpr Color UnaffordablePrice{1.0f, 0.45f, 0.4f, 1};
    static constexpr float PopScale = 1.25f;    // a purchase's pop, from 1 and back
    static constexpr float PopSeconds = 0.35f;  // scaled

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
    Color _buyColor = Color::White(), _costColor = Color::White();  // the template's

    void SelectWeapon();
    void BuyWeapon();
    void HasWeapon(bool owned);
    void OnFired(WeaponBase& weapon);
    void UpdateAmount();
    void ListenToSelect(bool on);
    void ListenToBuy(bool on);
    void ListenToShots(bool on);
    void ListenToBalance(bool on);
    void ShowPrice();
    void Pop();
};
