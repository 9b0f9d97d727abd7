// On the thrown bat: spins it flat while it flies and lies, and every 0.2 seconds hits at each
// of its hit points through the weapon, until its five seconds are over.
#pragma once

#include <vector>

#include "game/weapons/helpers/trail_rotator.h"
#include "platform/core/object.h"

class Transform;
class WeaponBase;

struct BaseballBatHandlerDefinition {
    TrailRotatorDefinition rotator{};
    std::vector<Transform*> hitPoints{};  // along the bat
    float rotateSpeed = 500.0f;           // degrees per second about the bat's forward axis
    float totalTime = 5.0f;               // scaled seconds of life once thrown
};

class BaseballBatHandler final : public TrailRotator {
public:
    using Definition = BaseballBatHandlerDefinition;
    static constexpr float Timer = 0.2f;  // scaled seconds between two hits

    explicit BaseballBatHandler(const Definition& d);

    ObjectPtr<WeaponBase> Base;  // whose Explode makes the hits
    bool CanRotate = false;      // thrown

protected:
    void Update() override;

private:
    float _rotateSpeed;
    std::vector<ObjectPtr<Transform>> _transforms;
    bool _explodeReady = false;
    float _timerr = 0;
    float _totalTime;
};
