// A bat thrown spinning flat over the ground point; for five seconds it hits everything along
// its length, with no camera shake.
#pragma once

#include "game/weapons/weapon_base.h"

class BaseballBatBehaviour final : public WeaponBase {
public:
    using WeaponBase::WeaponBase;

protected:
    void Fire() override;
};
