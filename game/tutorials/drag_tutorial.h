// The drag tutorial: the hand swings left and right until the next recognised drag.
#pragma once

#include "game/tutorials/tutorial_base.h"

class DragTutorial final : public TutorialBase {
public:
    explicit DragTutorial(const Definition& definition = {}) : TutorialBase(definition) {}

    // Anchored-position units the hand swings out to, each side.
    static constexpr float SwingDistance = 120.0f;

    // The base always takes speed 1; the swing keeps the given factor while it plays.
    void Animate(std::function<void()> onComplete, std::string text, float speedMultiplier) override;

protected:
    void StopListening() override;

private:
    float _swing = SwingDistance;
    float _speed = 1;

    // Out to the swing distance and back, then the same on the other side, while playing.
    void Swing();
    void OnDragBegin(Vector3 pressPosition);
};
