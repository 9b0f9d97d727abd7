// A bottle lobbed at the ground point that bursts into a spreading fire where it lands.
#pragma once

#include "game/weapons/weapon_base.h"

class MolotovBehaviour final : public WeaponBase {
public:
    using WeaponBase::WeaponBase;

protected:
    void Fire() override;
};
