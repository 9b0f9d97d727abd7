/*
 * Carries a character through hit, rest and loss by linking its spine watcher, ragdoll and trail.
 * Awake adds the watcher to the spine bone's object and subscribes to it, so SetFieldRadius has an
 * effect only after Awake. OnHit starts the ragdoll and arms the watcher later. The watcher
 * answers with FallStopped, which stands the figure up, or, armed or not, with SpineOutOfField,
 * which puts it out.
 */
#include "game/characters/char_controller.h"

#include "game/characters/char_spine_behaviour.h"
#include "game/characters/ragdoll_controller.h"
#include "platform/animation/tween.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"

CharController::CharController(const Definition& d)
    : CharSpine(d.charSpine), _trail(d.trail), _renderer(d.renderer), _deadMat(d.deadMat) {}

CharSpineBehaviour* CharController::SpineBehaviour() const { return _charSpineBehaviour.Get(); }
RagdollController* CharController::Ragdoll() const { return _ragDollController.Get(); }

void CharController::Awake() {
    if (!CharSpine) {
        _log.Error("'" + gameObject().Name() + "' has no spine bone; the character cannot play", "Awake");
        return;
    }
    _charSpineBehaviour = CharSpine->gameObject().AddComponent<CharSpineBehaviour>();
    _charSpineBehaviour->SpineOutOfField.Subscribe(this, &CharController::OnSpineOutOfField);
    _charSpineBehaviour->FallStopped.Subscribe(this, &CharController::OnFallStopped);
    _ragDollController = gameObject().GetComponent<RagdollController>();
    _startPos = transform().Position();
    // Reserved now, so that filling the list in OnSpineOutOfField needs no new memory while the
    // body keeps its number of materials.
    if (Renderer* body = _renderer.Get()) _deadMaterials.reserve(body->Materials().size());
    SetTrailShown(false);
}

void CharController::OnDisable() {
    if (CharSpineBehaviour* spine = _charSpineBehaviour.Get()) {
        spine->SpineOutOfField.Unsubscribe(this, &CharController::OnSpineOutOfField);
        spine->FallStopped.Unsubscribe(this, &CharController::OnFallStopped);
    }
}

void CharController::SetFieldRadius(FieldShape shape, float radius,
                                    const std::vector<ObjectPtr<Transform>>* nGonCorners) {
    if (CharSpineBehaviour* spine = _charSpineBehaviour.Get())
        spine->SetFieldRadius(shape, radius, nGonCorners);
}

void CharController::OnHit(const WeaponData& data, const Vector3& centerPoint) {
    SetTrailShown(true);
    if (RagdollController* ragdoll = _ragDollController.Get())
        ragdoll->ActivateRagDollWithHit(data, centerPoint);
    // A ragdoll can still be slower than the rest speed just after a hit; arming at once could
    // report it as stopped. The delay runs in real time, so slow motion does not stretch it.
    Tween::DelayedCall(
        kArmRestSeconds,
        [this] {
            if (CharSpineBehaviour* spine = _charSpineBehaviour.Get()) spine->OnTheMove = true;
        },
        /*ignoreTimeScale=*/true)
        .SetTarget(*this);
}

void CharController::OnFallStopped() {
    SetTrailShown(false);
    // Copied before the root moves, because moving the root also moves the bones under it. Only x
    // and z follow the spine: a spine at (3, 0.2, -1) with a start height of 0 puts the root at
    // (3, 0, -1).
    const Vector3 spine = CharSpine->Position();
    transform().SetPosition({spine.x, _startPos.y, spine.z});
    if (RagdollController* ragdoll = _ragDollController.Get()) ragdoll->ResetRagdoll();
}

void CharController::OnSpineOutOfField() {
    // SetFieldRadius can arm the field test again; with the subscription gone, a second exit is
    // not reported.
    _charSpineBehaviour->SpineOutOfField.Unsubscribe(this, &CharController::OnSpineOutOfField);
    if (CharOutOfField.HasListeners()) CharOutOfField.Raise(this);
    if (Renderer* body = _renderer.Get()) {
        // One entry per material slot, so that the whole body changes.
        _deadMaterials.assign(body->Materials().size(), _deadMat);
        body->SetMaterials(std::move(_deadMaterials));
    }
    if (RagdollController* ragdoll = _ragDollController.Get()) ragdoll->ActivateRagdollWithoutHit();
    if (TrailRenderer* trail = _trail.Get()) {
        trail->SetStartColor(kOutTrailColor);
        trail->SetEndColor(kOutTrailColor);
    }
}

void CharController::SetTrailShown(bool shown) {
    if (TrailRenderer* trail = _trail.Get()) trail->SetEnabled(shown);
}
