// Spins a thrown projectile about its own right axis for a while once told to roll.
#pragma once

#include "platform/core/component.h"

struct TrailRotatorDefinition {
    float timer = 1.0f;           // real seconds a spin lasts once started
    float rotatorSpeed = 600.0f;  // degrees per second
    bool rollOnStart = false;     // starts rolling by itself before its first frame
};

class TrailRotator : public Behaviour {
public:
    using Definition = TrailRotatorDefinition;
    explicit TrailRotator(const Definition& d = {});

    bool CanRoll() const { return _canRoll; }
    // True also schedules the end of the spin `timer` real seconds later; a second start
    // schedules another end, and the first to come ends the spin.
    void SetCanRoll(bool value);

protected:
    void Start() override;
    void Update() override;

private:
    float _timer;
    float _rotatorSpeed;
    bool _rollOnStart;
    bool _canRoll = false;
};
