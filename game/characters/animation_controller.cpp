/*
 * Start finds the animator once and runs a coroutine that draws a number, hands it over and then
 * waits, so the first draw comes before the first wait.
 */
#include "game/characters/animation_controller.h"

#include "platform/core/game_object.h"
#include "toolkit/utils/random.h"

void AnimationController::Start() {
    _animator = gameObject().GetComponent<Animator>();
    _changeAnim = StartCoroutine(ChangeAnimIndex());
}

void AnimationController::OnDisable() {
    if (_changeAnim) StopCoroutine(_changeAnim);
}

Routine AnimationController::ChangeAnimIndex() {
    while (true) {
        if (Animator* animator = _animator.Get())
            animator->SetInteger(s_nextAnim, Random::Range(0, _animationIndexLimit));
        co_yield WaitForSeconds{kChangeSeconds};
    }
}
