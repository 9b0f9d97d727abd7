// The tap tutorial: the hand pulses until the next pointer down on the touch surface.
#pragma once

#include "game/tutorials/tutorial_base.h"
#include "platform/core/math.h"

class TapTutorial final : public TutorialBase {
public:
    explicit TapTutorial(const Definition& definition = {}) : TutorialBase(definition) {}

    // The hand's rest scale.
    Vector3 InitialScale() const { return _initialScale; }
    void SetInitialScale(Vector3 scale) { _initialScale = scale; }

    // The base always takes speed 1; the pulse keeps the given factor.
    void Animate(std::function<void()> onComplete, std::string text, float speedMultiplier) override;

protected:
    void StopListening() override;

private:
    Vector3 _initialScale{1, 1, 1};

    void OnPointerDown(Vector2 pressPosition);
};
