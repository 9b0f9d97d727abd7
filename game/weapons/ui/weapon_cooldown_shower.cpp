/*
 * Keeps the cooldown progress in the filler image itself and shows or hides the indicator from it
 * on each update.
 */
#include "game/weapons/ui/weapon_cooldown_shower.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

WeaponCooldownShower::WeaponCooldownShower(const Definition& d) : _parent(d.parent), _filler(d.filler) {}

// Without a filler this reads as full, so the indicator is hidden.
float WeaponCooldownShower::FillAmount() const { return _filler ? _filler->FillAmount() : 1.0f; }

// NaN, as from 0 / 0 with a zero fire rate, counts as ready; clamp would let it through.
void WeaponCooldownShower::SetFillAmount(float amount) {
    // A frame that overshoots the fire rate would read above 1.
    if (_filler) _filler->SetFillAmount(std::isnan(amount) ? 1.0f : std::clamp(amount, 0.0f, 1.0f));
}

void WeaponCooldownShower::Start() { SetFillAmount(0); }

void WeaponCooldownShower::Update() {
    if (_parent) _parent->SetActive(FillAmount() < 1);
}
