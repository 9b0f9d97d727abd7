// A spinning blade thrown straight at the ground point; the held katana is away until the
// cooldown ends.
#pragma once

#include "game/weapons/weapon_base.h"

class KatanaBehaviour final : public WeaponBase {
public:
    using WeaponBase::WeaponBase;
    static constexpr float BladeLifetime = 4.0f;  // real seconds from the shot

protected:
    void Fire() override;
};
