/*
 * Takes a character from hit to recovery, or out of play for good. Awake puts a CharSpineBehaviour
 * on the spine bone and listens to its two events; OnHit passes the blast to the RagdollController
 * and, half a second later, arms that behaviour's rest check. A rest inside the field leads to
 * OnFallStopped, which brings the root to the body and returns it to animation. Leaving the field
 * leads to OnSpineOutOfField, after which a hit is followed by a freeze instead of a stand-up.
 */
#include "game/characters/char_controller.h"

#include "game/characters/char_spine_behaviour.h"
#include "game/characters/character_template.h"
#include "game/characters/ragdoll_controller.h"
#include "platform/animation/tween.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"

CharController::CharController(const Definition& d)
    : CharSpine(d.charSpine), _trail(d.trail), _renderer(d.renderer), _deadMat(d.deadMat) {}

CharSpineBehaviour* CharController::SpineBehaviour() const { return _charSpineBehaviour.Get(); }
RagdollController* CharController::Ragdoll() const { return _ragDollController.Get(); }

void CharController::Awake() {
    // Without a spine nothing is subscribed and no ragdoll is looked up, so SetFieldRadius and
    // OnHit find empty pointers and skip those parts.
    if (!CharSpine) {
        _log.Error("'" + gameObject().Name() + "' has no spine bone; the character cannot play", "Awake");
        return;
    }
    _charSpineBehaviour = CharSpine->gameObject().AddComponent<CharSpineBehaviour>();
    _charSpineBehaviour->SpineOutOfField.Subscribe(this, &CharController::OnSpineOutOfField);
    _charSpineBehaviour->FallStopped.Subscribe(this, &CharController::OnFallStopped);
    _ragDollController = gameObject().GetComponent<RagdollController>();
    _startPos = transform().Position();
    // Room for one entry per material slot, so filling the list in OnSpineOutOfField needs no
    // allocation while the slot count stays the same.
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
    // A new push sets a frozen body moving again, so the wait starts over; the earlier routine
    // could otherwise freeze it too soon after this hit.
    if (_out) {
        StopCoroutine(_freezing);
        _freezing = StartCoroutine(FreezeOnceAtRest());
    }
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
    const Vector3 spine = CharSpine->Position();
    // The root takes the spine's x and z but keeps its starting height: a spine at (3, 0.4, 2)
    // with a start height of 0 gives (3, 0, 2). This must precede ResetRagdoll, so that the
    // animation resumes where the body lies.
    transform().SetPosition({spine.x, _startPos.y, spine.z});
    if (RagdollController* ragdoll = _ragDollController.Get()) ragdoll->ResetRagdoll();
}

void CharController::OnSpineOutOfField() {
    _out = true;
    _charSpineBehaviour->SpineOutOfField.Unsubscribe(this, &CharController::OnSpineOutOfField);
    if (CharOutOfField.HasListeners()) CharOutOfField.Raise(this);
    if (Renderer* body = _renderer.Get()) {
        _deadMaterials.assign(body->Materials().size(), _deadMat);
        // The list is moved out and not refilled, so this works once; the unsubscribe above keeps
        // the handler from running again.
        body->SetMaterials(std::move(_deadMaterials));
    }
    if (RagdollController* ragdoll = _ragDollController.Get()) ragdoll->ActivateRagdollWithoutHit();
    MoveToKnockedOutLayer();
    _freezing = StartCoroutine(FreezeOnceAtRest());
    if (TrailRenderer* trail = _trail.Get()) {
        trail->SetStartColor(kOutTrailColor);
        trail->SetEndColor(kOutTrailColor);
    }
}

void CharController::SetTrailShown(bool shown) {
    if (TrailRenderer* trail = _trail.Get()) trail->SetEnabled(shown);
}

void CharController::MoveToKnockedOutLayer() {
    // The setting belongs to the layer pair, not to one character, so later characters find it
    // already made.
    if (!Physics::GetIgnoreLayerCollision(kKnockedOutLayer, kKnockedOutLayer))
        Physics::IgnoreLayerCollision(kKnockedOutLayer, kKnockedOutLayer);
    if (RagdollController* ragdoll = _ragDollController.Get())
        for (const auto& body : ragdoll->RagdollBodies())
            if (body) body->gameObject().SetLayer(kKnockedOutLayer);
}

// At rest: every bone slower than a resting spine, once the push has had its moment.
Routine CharController::FreezeOnceAtRest() {
    // A hit's push arrives 0.02 real seconds late, and until then a resting body is still below
    // the 0.05 limit. Without this wait the loop could end at once and freeze the body before it
    // is pushed.
    co_yield WaitForSecondsRealtime{kArmRestSeconds};
    RagdollController* ragdoll = _ragDollController.Get();
    while (ragdoll && !ragdoll->AllBonesSlowerThan(CharSpineBehaviour::kRestSpeed)) co_yield nullptr;
    if (ragdoll) ragdoll->FreezeWhereItLies();
}
