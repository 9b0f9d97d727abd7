// The default weapon: a fast missile straight to the ground point; it bursts on arrival.
#pragma once

#include "game/weapons/weapon_base.h"

class BazookaBehaviour final : public WeaponBase {
public:
    using WeaponBase::WeaponBase;

protected:
    void Fire() override;
};
