/*
 * Awake books the timed end once, while LateUpdate polls for the end of the tweens; either works
 * alone.
 */
#include "game/weapons/helpers/self_destruct.h"

#include "platform/animation/tween.h"
#include "platform/core/engine.h"

void SelfDestruct::Awake() {
    if (_d.seconds >= 0) Destroy(gameObject(), _d.seconds);
}

void SelfDestruct::LateUpdate() {
    // With afterTweens set, a tween must be running by the first late update, or the object ends
    // there.
    if (_d.afterTweens && !Tween::IsTweening(gameObject())) Destroy(gameObject());
}
