/*
 * Advances a clock each late update and sets the local scale outright from the curve.
 */
#include "game/weapons/helpers/go_scaler.h"

#include "platform/core/time.h"
#include "platform/core/transform.h"

void GOScaler::LateUpdate() {
    _time += Time::DeltaTime();
    transform().SetLocalScale(Vectors::One * _curve.Evaluate(_time));
}
