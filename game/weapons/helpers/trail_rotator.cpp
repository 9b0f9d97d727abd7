/*
 * A flag gates the spin: Update turns the object while it is set, and a delayed callback clears
 * it.
 */
#include "game/weapons/helpers/trail_rotator.h"

#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "toolkit/coroutines/coroutine_controller.h"

TrailRotator::TrailRotator(const Definition& d)
    : _timer(d.timer), _rotatorSpeed(d.rotatorSpeed), _rollOnStart(d.rollOnStart) {}

void TrailRotator::SetCanRoll(bool value) {
    _canRoll = value;
    // Stopping early does not cancel an end already scheduled: with a one-second timer, a spin
    // stopped at 0.5 and restarted at 0.6 still ends at 1.0.
    if (!value) return;
    // The projectile may be gone before the spin ends.
    CoroutineController::DoAfterGivenTime(_timer, [self = ObjectPtr<TrailRotator>(this)] {
        if (self) self->_canRoll = false;
    });
}

void TrailRotator::Start() {
    if (_rollOnStart) SetCanRoll(true);
}

void TrailRotator::Update() {
    if (_canRoll) transform().Rotate({_rotatorSpeed * Time::DeltaTime(), 0, 0}, Space::Self);
}
