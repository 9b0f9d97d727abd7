/*
 * Once CanRotate is set, alternates between counting down to the next hit and hitting at each live
 * point, which rearms the countdown.
 */
#include "game/weapons/helpers/baseball_bat_handler.h"

#include "game/weapons/weapon_base.h"
#include "platform/core/engine.h"

BaseballBatHandler::BaseballBatHandler(const Definition& d)
    : TrailRotator(d.rotator), _rotateSpeed(d.rotateSpeed), _totalTime(d.totalTime) {
    for (Transform* t : d.hitPoints) _transforms.emplace_back(t);
}

void BaseballBatHandler::Update() {
    TrailRotator::Update();
    if (!CanRotate) return;
    const float dt = Time::DeltaTime();
    _totalTime -= dt;
    if (_totalTime <= 0) Destroy(gameObject());  // at the end of the frame; this one completes
    transform().Rotate({0, 0, _rotateSpeed * dt}, Space::Self);
    // The frame that ends the countdown only arms the hit, and the next one makes it: with frames
    // of 0.03 seconds, seven use up the 0.2 and the eighth hits.
    if (!_explodeReady) {
        _timerr -= dt;
        if (_timerr <= 0) _explodeReady = true;
        return;
    }
    for (const ObjectPtr<Transform>& point : _transforms)
        if (point && Base) Base->Explode(point->Position());
    _explodeReady = false;
    _timerr = Timer;
}
