// A stick lobbed at the ground point that lies there with its fuse pulsing, then blows.
#pragma once

#include "game/weapons/weapon_base.h"

class DynamiteBehaviour final : public WeaponBase {
public:
    using WeaponBase::WeaponBase;
    static constexpr float FuseSeconds = 2.0f;  // real time on the ground

protected:
    void Fire() override;
};
