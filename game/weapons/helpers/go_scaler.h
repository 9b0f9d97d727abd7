// Drives its object's uniform scale from a curve of the seconds since it was enabled (the
// dynamite's pulse once the stick lies on the ground).
#pragma once

#include "platform/animation/animation_curve.h"
#include "platform/core/component.h"

struct GOScalerDefinition {
    AnimationCurve curve{};
};

class GOScaler final : public Behaviour {
public:
    using Definition = GOScalerDefinition;
    explicit GOScaler(const Definition& d = {}) : _curve(d.curve) {}

    float Elapsed() const { return _time; }

protected:
    void OnEnable() override { _time = 0; }
    // After the tweens of the frame, so the curve wins over a scale tween on the same object.
    void LateUpdate() override;

private:
    AnimationCurve _curve;
    float _time = 0;  // scaled seconds since enabled
};
