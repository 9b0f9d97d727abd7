// Fires while the finger is down, until the real weapons are in the scene: every half second a
// blast at the ground point aimed up and to the left of the finger, dealt by the level's field.
#pragma once

#include "game/weapons/weapon_data.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class FieldController;

class StandInWeapon final : public Behaviour {
public:
    static WeaponData Data();
    // Fraction of the screen between the finger and the aim, as the weapons have it.
    static constexpr Vector2 FingerOffset{0.04f, 0.04f};

    // The screen point a finger at `finger` aims at.
    static Vector2 AimPoint(Vector2 finger);
    int Shots() const { return _shots; }

protected:
    void Update() override;

private:
    WeaponData _data = Data();
    ObjectPtr<FieldController> _field;
    float _timer = 0;
    int _shots = 0;

    void Fire(Vector2 aim);
};
