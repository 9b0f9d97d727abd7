// A grenade lobbed at the ground point that bounces four times on along the throw, then blows
// where it rolled to.
#pragma once

#include "game/weapons/weapon_base.h"
#include "platform/animation/animation_curve.h"

struct GrenadeBehaviourDefinition : WeaponBaseDefinition {
    AnimationCurve ease{};  // the easing of each bounce
};

class GrenadeBehaviour final : public WeaponBase {
public:
    using Definition = GrenadeBehaviourDefinition;
    explicit GrenadeBehaviour(const Definition& d) : WeaponBase(d), _ease(d.ease) {}

    static constexpr float RestSeconds = 0.5f;  // real time after the last bounce
    // Where it lands and rolls: the ground hit plus this many throw directions.
    static constexpr float RollDistance = 5.2f;

protected:
    void Fire() override;

private:
    AnimationCurve _ease;
};
