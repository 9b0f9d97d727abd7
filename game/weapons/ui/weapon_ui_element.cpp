/*
 * Drives a weapon button through three states: locked by player level, for sale, or owned.
 * Initialize picks the state from the player data, and HasWeapon switches between the last two,
 * changing the visible parts and the event subscriptions together. A buy click spends the coins,
 * adds the weapon, enters the owned state and selects it; shots then refresh the amount through
 * OnFired until zero puts the weapon back on sale. PlayerData is the shared state: amount and
 * balance are read from it anew and not kept here.
 */
#include "game/weapons/ui/weapon_ui_element.h"

#include <stdexcept>
#include <string>

#include "data/player_data.h"
#include "data/stat_keys.h"
#include "game/weapons/weapon_base.h"
#include "platform/animation/tween.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "toolkit/coroutines/coroutine_controller.h"

namespace {

// Switches the whole game object, whereas Enable below touches just the component; an empty handle
// is skipped, so a template may omit parts.
template <typename T>
void Show(const ObjectPtr<T>& part, bool shown) {
    if (part) part->gameObject().SetActive(shown);
}
void Show(const ObjectPtr<GameObject>& part, bool shown) {
    if (part) part->SetActive(shown);
}
template <typename T>
void Enable(const ObjectPtr<T>& part, bool enabled) {
    if (part) part->SetEnabled(enabled);
}
void SetText(const ObjectPtr<Text>& text, const std::string& value) {
    if (text) text->SetText(value);
}

// The owned entry of the weapon; nothing when there is none, an error when there are two.
std::optional<int32_t> OwnedAmount(int32_t id) {
    std::optional<int32_t> amount;
    for (const PlayerData::WeaponEntry& entry : PlayerData::Instance().OpenWeapons()) {
        if (entry[0] != id) continue;
        if (amount)
            throw std::logic_error("OpenWeaponIds holds more than one entry for weapon " +
                                   std::to_string(id));
        amount = entry[1];
    }
    return amount;
}

}  // namespace

WeaponUIElement::WeaponUIElement(const Definition& d)
    : _image(d.image),
      _grayoutImage(d.grayoutImage),
      _button(d.button),
      _buyButton(d.buyButton),
      _cost(d.cost),
      _levelBackground(d.levelBackground),
      _level(d.level),
      _selection(d.selection),
      _amountText(d.amountText),
      _amountInfinity(d.amountInfinity),
      _amountObject(d.amountObject) {
    // Taken before ShowPrice can repaint them, so the template colours can come back once the
    // balance suffices.
    if (Graphic* buy = _buyButton ? _buyButton->TargetGraphic() : nullptr) _buyColor = buy->GetColor();
    if (_cost) _costColor = _cost->GetColor();
}

void WeaponUIElement::Initialize(std::shared_ptr<const WeaponData> weaponData) {
    _weaponData = std::move(weaponData);
    if (_image) _image->SetSprite(_weaponData->Sprite);
    if (_grayoutImage) _grayoutImage->SetSprite(_weaponData->Sprite);

    // The level gate comes before ownership: a weapon above the player's level shows as locked
    // even if an entry for it exists.
    if (PlayerData::Instance().PlayerLevel() >= _weaponData->Level) {
        Show(_levelBackground, false);
        if (_button) _button->SetInteractable(true);
        HasWeapon(OwnedAmount(_weaponData->Id).has_value());
        return;
    }
    Show(_amountObject, false);
    Show(_levelBackground, true);
    SetText(_level, " Level " + std::to_string(_weaponData->Level));
    if (_button) _button->SetInteractable(false);
    Show(_buyButton, false);
    Enable(_grayoutImage, true);
    Show(_amountInfinity, false);
    SetText(_amountText, "0");
}

void WeaponUIElement::ToggleSelection(bool selected) { Enable(_selection, selected); }

bool WeaponUIElement::Selected() const { return _selection && _selection->Enabled(); }

bool WeaponUIElement::CanAfford() const {
    return _weaponData && PlayerData::Instance().CurrencyAmount() >= _weaponData->Cost;
}

void WeaponUIElement::DisableButtons() {
    if (_button) _button->SetInteractable(false);
    if (_buyButton) _buyButton->SetInteractable(false);
}

// The balance stat and WeaponBase::Fired are shared beyond this button, so a disabled one must let
// go of them or it would still be called.
void WeaponUIElement::OnDisable() {
    ListenToShots(false);
    ListenToSelect(false);
    ListenToBuy(false);
    ListenToBalance(false);
}

void WeaponUIElement::SelectWeapon() {
    ButtonClicked.Raise(*_weaponData);
    // WeaponUIController clears all highlights on ButtonClicked; waiting a fixed update puts this
    // one on after that, whatever the order of listeners.
    CoroutineController::DoAfterFixedUpdate([self = ObjectPtr<WeaponUIElement>(this)] {
        if (self) self->ToggleSelection(true);
    });
}

void WeaponUIElement::BuyWeapon() {
    PlayerData& player = PlayerData::Instance();
    // Exactly enough coins buy too.
    if (player.CurrencyAmount() < _weaponData->Cost) return;
    player.SetCurrencyAmount(player.CurrencyAmount() - _weaponData->Cost);
    // Ownership is recorded before HasWeapon, whose UpdateAmount looks the entry up and would show
    // no amount without it.
    player.AddWeapon(_weaponData->Id, _weaponData->Amount);
    ListenToBuy(false);
    HasWeapon(true);
    SelectWeapon();
    Pop();
    if (Bought.HasListeners()) Bought.Raise(*_weaponData);
}

void WeaponUIElement::Pop() {
    Transform& t = transform();
    // A second pop during the first starts from scale 1 again, not from wherever the first had got
    // to.
    t.DOKill(false);
    t.SetLocalScale(Vectors::One);
    ObjectPtr<Transform> handle(&t);
    // Up to 1.25 in 0.1225 s, then back in 0.2275 s with a slight overshoot from OutBack, 0.35 s
    // in all.
    Tween::NewSequence()
        .Append(t.DOScale(PopScale, PopSeconds * 0.35f).SetEase(Ease::OutQuad))
        .Append(t.DOScale(1.0f, PopSeconds * 0.65f).SetEase(Ease::OutBack))
        .SetTarget(t)
        .OnKill([handle] {
            // Also runs when the tween is cut short, so the button is not left enlarged; the
            // handle covers a transform already gone.
            if (handle) handle->SetLocalScale(Vectors::One);
        });
}

void WeaponUIElement::HasWeapon(bool owned) {
    SetText(_cost, std::to_string(_weaponData->Cost));
    Show(_buyButton, !owned);
    Enable(_grayoutImage, !owned);
    Show(_amountObject, owned);
    if (owned) {
        ListenToBalance(false);
        UpdateAmount();
        ListenToBuy(false);
        ListenToSelect(true);
        ListenToShots(true);
        return;
    }
    ListenToSelect(false);
    ListenToShots(false);
    Show(_amountInfinity, false);
    SetText(_amountText, "0");
    ListenToBuy(true);
    ToggleSelection(false);
    ListenToBalance(true);
    // The subscription reports later changes only, so the present balance is applied here.
    ShowPrice();
}

// The price follows the balance while the weapon is for sale.
void WeaponUIElement::ShowPrice() {
    const bool affordable = CanAfford();
    if (Graphic* buy = _buyButton ? _buyButton->TargetGraphic() : nullptr)
        buy->SetColor(affordable ? _buyColor : UnaffordableBuy);
    if (_cost) _cost->SetColor(affordable ? _costColor : UnaffordablePrice);
}

void WeaponUIElement::OnFired(WeaponBase&) { UpdateAmount(); }

void WeaponUIElement::UpdateAmount() {
    const std::optional<int32_t> amount = OwnedAmount(_weaponData->Id);
    // Fired comes from whichever weapon shot, so this may run for another weapon's shot; without
    // an entry the display stays as it is.
    if (!amount) return;
    if (*amount == PlayerData::Unlimited) {
        Show(_amountInfinity, true);
        Enable(_amountText, false);
        return;
    }
    Show(_amountInfinity, false);
    Enable(_amountText, true);
    SetText(_amountText, std::to_string(*amount));
    // After the last shot DecreaseAmmo has stored 0: the empty entry is dropped here and the
    // weapon is for sale again.
    if (*amount == 0) {
        PlayerData::Instance().RemoveWeapon(_weaponData->Id);
        HasWeapon(false);
    }
}

// Each listener is held at most once, however often the state is entered.
void WeaponUIElement::ListenToSelect(bool on) {
    if (!_button) return;
    _button->OnClick.Unsubscribe(this, &WeaponUIElement::SelectWeapon);
    if (on) _button->OnClick.Subscribe(this, &WeaponUIElement::SelectWeapon);
}

void WeaponUIElement::ListenToBuy(bool on) {
    if (!_buyButton) return;
    _buyButton->OnClick.Unsubscribe(this, &WeaponUIElement::BuyWeapon);
    if (on) _buyButton->OnClick.Subscribe(this, &WeaponUIElement::BuyWeapon);
}

void WeaponUIElement::ListenToBalance(bool on) {
    Event<>& changed = PlayerData::Stats().At(StatKeys::CurrencyAmount).Changed;
    changed.Unsubscribe(this, &WeaponUIElement::ShowPrice);
    if (on) changed.Subscribe(this, &WeaponUIElement::ShowPrice);
}

void WeaponUIElement::ListenToShots(bool on) {
    WeaponBase::Fired.Unsubscribe(this, &WeaponUIElement::OnFired);
    if (on) WeaponBase::Fired.Subscribe(this, &WeaponUIElement::OnFired);
}
