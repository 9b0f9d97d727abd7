/*
 * Every enable drops the running scale tween, jumps to the start scale and eases to 1.
 */
#include "game/screens/pop_on_enable.h"

#include "platform/animation/tween.h"
#include "platform/core/transform.h"

void PopOnEnable::OnEnable() {
    Transform& t = transform();
    t.DOKill(false);
    t.SetLocalScale(Vectors::One * _d.from);
    t.DOScale(1.0f, _d.seconds).SetEase(Ease::OutBack);
}
