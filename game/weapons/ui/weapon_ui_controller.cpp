/*
 * Builds the row of weapon buttons, places them and keeps their highlight in step with what the
 * weapons and buttons report. Initialize destroys the previous buttons and subscribes at once,
 * then Build runs after a fixed update: it gathers the child buttons still there, copies one per
 * weapon definition in level order, and goes on to LayOut and ScrollToSelection. From then on
 * static events drive it: a click clears the highlights, a weapon reset lights the first button, a
 * completed level disables them. OnDisable drops the subscriptions.
 */
#include "game/weapons/ui/weapon_ui_controller.h"

#include <algorithm>

#include "game/flow/level_behaviour.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_controller.h"
#include "game/weapons/weapon_data_loader.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "toolkit/coroutines/coroutine_controller.h"

WeaponUIController::WeaponUIController(const Definition& d)
    : _weaponUIElement(d.weaponUIElement), _spacing(d.spacing), _scroll(d.scroll) {}

void WeaponUIController::Initialize() {
    for (const ObjectPtr<WeaponUIElement>& element : _weaponUIElements)
        if (element) Destroy(element->gameObject());
    _weaponUIElements.clear();
    Listen(true);
    // The handle guards the wait: a controller destroyed before the fixed update leaves it empty,
    // and Build is skipped.
    CoroutineController::DoAfterFixedUpdate([self = ObjectPtr<WeaponUIController>(this)] {
        if (self) self->Build();
    });
}

void WeaponUIController::OnDisable() { Listen(false); }

void WeaponUIController::Build() {
    _weaponUIElements.clear();
    // Buttons that Initialize has just destroyed may still hang here as children, so those marked
    // for destruction are left out of the new list.
    for (Transform* child : transform().Children())
        if (child->gameObject().ActiveSelf() && !child->WillBeDestroyed())
            if (auto* element = child->gameObject().GetComponent<WeaponUIElement>())
                _weaponUIElements.emplace_back(element);

    std::vector<std::shared_ptr<const WeaponData>> weapons = WeaponDataLoader::LoadAll();
    // Stable, so weapons that share a level keep the order in which LoadAll returned them.
    std::stable_sort(weapons.begin(), weapons.end(),
                     [](const auto& a, const auto& b) { return a->Level < b->Level; });
    if (!_weaponUIElement) return;
    for (size_t i = 0; i < weapons.size(); ++i) {
        auto& element = Instantiate<WeaponUIElement>(*_weaponUIElement, &transform());
        _weaponUIElements.emplace_back(element);
        element.Initialize(weapons[i]);
        element.ToggleSelection(i == 0);
    }
    LayOut();
    ScrollToSelection();
}

// Left to right in display order; the bar grows to hold them, so a scroll area can move it.
void WeaponUIController::LayOut() {
    float x = 0, height = 0;
    for (const ObjectPtr<WeaponUIElement>& element : _weaponUIElements) {
        if (!element) continue;
        auto* rect = dynamic_cast<RectTransform*>(&element->transform());
        if (!rect) continue;
        const Vector2 size = rect->SizeDelta();
        rect->SetAnchorMin({0, 0.5f});
        rect->SetAnchorMax({0, 0.5f});
        rect->SetPivot({0, 0.5f});
        rect->SetAnchoredPosition({x, 0});
        // Three buttons 100 wide with spacing 16 land at 0, 116 and 232, and x ends at 348.
        x += size.x + _spacing;
        height = std::max(height, size.y);
    }
    // x carries one spacing too many, so 348 becomes a width of 332; with no buttons it would be
    // -16, hence the floor of 0.
    if (auto* own = dynamic_cast<RectTransform*>(&transform()))
        own->SetSizeDelta({std::max(0.0f, x - _spacing), std::max(own->SizeDelta().y, height)});
}

// The highlighted button is the held weapon's.
void WeaponUIController::ScrollToSelection() {
    ScrollRect* scroll = _scroll.Get();
    if (!scroll) return;
    for (const ObjectPtr<WeaponUIElement>& element : _weaponUIElements)
        if (element && element->Selected())
            if (auto* rect = dynamic_cast<RectTransform*>(&element->transform())) scroll->ScrollTo(*rect);
}

void WeaponUIController::Listen(bool on) {
    // Dropping first keeps one subscription per event when Initialize runs again without a disable
    // between.
    WeaponController::SelectedWeaponReset.Unsubscribe(this, &WeaponUIController::OnWeaponReset);
    WeaponUIElement::ButtonClicked.Unsubscribe(this, &WeaponUIController::OnButtonClicked);
    LevelBehaviour::Completed.Unsubscribe(this, &WeaponUIController::OnLevelCompleted);
    if (!on) return;
    WeaponController::SelectedWeaponReset.Subscribe(this, &WeaponUIController::OnWeaponReset);
    WeaponUIElement::ButtonClicked.Subscribe(this, &WeaponUIController::OnButtonClicked);
    LevelBehaviour::Completed.Subscribe(this, &WeaponUIController::OnLevelCompleted);
}

void WeaponUIController::OnLevelCompleted(bool) {
    for (const ObjectPtr<WeaponUIElement>& element : _weaponUIElements)
        if (element) element->DisableButtons();
}

// Clears every highlight, the clicked button's too; that button lights itself again a fixed update
// later, in SelectWeapon.
void WeaponUIController::OnButtonClicked(const WeaponData&) {
    for (const ObjectPtr<WeaponUIElement>& element : _weaponUIElements)
        if (element) element->ToggleSelection(false);
}

void WeaponUIController::OnWeaponReset() {
    if (!_weaponUIElements.empty() && _weaponUIElements.front())
        _weaponUIElements.front()->ToggleSelection(true);
    ScrollToSelection();
}
