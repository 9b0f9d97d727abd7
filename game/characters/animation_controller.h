// Varies an animated figure's idle: every 4 seconds of game time it draws a new "NextAnim"
// for the animator on its object. Stands still while the time scale is 0.
#pragma once

#include <cstdint>

#include "platform/animation/animation.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

struct AnimationControllerDefinition {
    int32_t animationIndexLimit = 3;  // exclusive upper bound of the animation number
};

class AnimationController final : public Behaviour {
public:
    using Definition = AnimationControllerDefinition;
    explicit AnimationController(const Definition& d = {}) : _animationIndexLimit(d.animationIndexLimit) {}

    static constexpr float kChangeSeconds = 4.0f;  // scaled game time

protected:
    void Start() override;
    // Stops the cycle for good; enabling again does not restart it.
    void OnDisable() override;

private:
    static inline const int s_nextAnim = Animator::StringToHash("NextAnim");
    ObjectPtr<Animator> _animator;
    int32_t _animationIndexLimit;
    Coroutine _changeAnim;

    Routine ChangeAnimIndex();
};
