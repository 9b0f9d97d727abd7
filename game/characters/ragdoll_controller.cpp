/*
 * Moves a character's bones between animation and physics and keeps the physical ones together.
 * Start collects the bodies, tails and joints of the hierarchy, enters the animated state and
 * starts a routine that runs after every physics step. A hit switches to ragdoll at once but
 * queues its explosion, which a delayed call applies; ResetRagdoll leads back to animation. While
 * the ragdoll is on, the routine either closes gaps in the joints or, after a deep fall, switches
 * the bones off for good.
 */
#include "game/characters/ragdoll_controller.h"

#include "game/weapons/weapon_data.h"
#include "platform/animation/tail_bone.h"
#include "platform/animation/tween.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "toolkit/utils/random.h"

RagdollController::RagdollController(const Definition& d)
    : _recoveredAnimController(d.recoveredAnimController), _recoveredAnimLastIndex(d.recoveredAnimLastIndex) {
    _pendingExplosions.reserve(4);
}

void RagdollController::Start() {
    _animator = gameObject().GetComponent<Animator>();
    // Makes the trigger's slot now, so the first hit does not allocate it mid-game.
    if (_animator) _animator->ResetTrigger(s_standUp);
    _startHeight = transform().Position().y;
    // The order matters: the first body found stands for the whole ragdoll in the fall and sleep
    // checks.
    for (Rigidbody* body : gameObject().GetComponentsInChildren<Rigidbody>()) _ragdollRbs.emplace_back(body);
    for (TailBoneAnimator* tail : gameObject().GetComponentsInChildren<TailBoneAnimator>())
        _tailMotions.emplace_back(tail);
    _tailFadeIns.resize(_tailMotions.size());
    for (Joint* joint : gameObject().GetComponentsInChildren<Joint>()) {
        const Rigidbody* above = joint->ConnectedBody();
        int parent = -1;
        // Only joints already listed can be found, so a parent has to come before its children.
        // With a spine jointed to a pelvis that has no joint of its own, and a head jointed to the
        // spine, the spine gets -1 and the head gets the spine's index.
        for (size_t i = 0; i < _joints.size() && above; ++i)
            if (&_joints[i].joint->gameObject() == &above->gameObject()) parent = static_cast<int>(i);
        _joints.push_back({joint, parent, Vectors::Zero, Vectors::Zero});
    }
    ChangeTailAnimAmount(kTailAmount);
    // Comes after the lists are filled and _tailFadeIns is sized, because it switches every body
    // and tail in them.
    ResetRagdoll();
    StartCoroutine(AfterEveryPhysicsStep());
}

Routine RagdollController::AfterEveryPhysicsStep() {
    while (true) {
        co_yield WaitForFixedUpdate{};
        if (!_isRagdoll || _fellAway) continue;
        if (BelowTheFallDepth())
            TakeOutOfSimulation();
        else
            KeepBonesOnJoints();
    }
}

// A position that is no number counts as fallen: it must not reach the rest of the world.
bool RagdollController::BelowTheFallDepth() const {
    if (_ragdollRbs.empty() || !_ragdollRbs.front()) return false;
    const float y = _ragdollRbs.front()->Position().y;
    // With a start height of 0, a first body at -30 is still in play and one at -30.1 has fallen.
    // The negated comparison is also true for NaN, where a plain "less than" would be false.
    return !(y >= _startHeight - kFallDepth);
}

void RagdollController::TakeOutOfSimulation() {
    // Nothing in this class clears the flag, so the routine skips this character from now on.
    _fellAway = true;
    for (const auto& body : _ragdollRbs)
        if (body) body->gameObject().SetActive(false);
}

// Each bone moves by its own gap plus whatever the bones above it moved, so a chain is put
// back together from the pelvis out; rotations and speeds are kept.
void RagdollController::KeepBonesOnJoints() {
    // A sleeping ragdoll sleeps as a whole (its joints tie it into one island) and cannot drift.
    if (_ragdollRbs.empty() || !_ragdollRbs.front() || _ragdollRbs.front()->IsSleeping()) return;
    bool any = false;
    for (JointLink& link : _joints) {
        Joint* joint = link.joint.Get();
        // Parents come first in the list, so the parent's correction is already the one for this
        // step.
        link.correction =
            link.parent >= 0 ? _joints[static_cast<size_t>(link.parent)].correction : Vectors::Zero;
        if (!joint || !joint->Connected()) continue;
        // Points from where the bone is to where its joint wants it. If the spine is 0.05 off and
        // the head 0.01, the spine moves by 0.05 and the head by the same 0.05, its own gap being
        // within the slack of 0.02.
        const Vector3 gap = joint->AnchorOnConnectedBody() - joint->AnchorOnBody();
        if (glm::length(gap) > kJointSlack) link.correction += gap;
        any = any || link.correction != Vectors::Zero;
    }
    if (!any) return;
    // Where the bones are before any moves: moving a bone carries the ones below it along.
    for (JointLink& link : _joints)
        if (link.correction != Vectors::Zero && link.joint)
            link.position = link.joint->transform().Position();
    for (JointLink& link : _joints) {
        if (link.correction == Vectors::Zero || !link.joint) continue;
        if (Rigidbody* body = link.joint->GetComponent<Rigidbody>())
            body->Teleport(link.position + link.correction, link.joint->transform().Rotation());
    }
}

void RagdollController::ResetRagdoll() {
    SetAnimatorEnabled(true);
    // The upper bound is exclusive, so the default of 4 draws 1, 2 or 3.
    if (_animator) _animator->SetInteger(s_nextAnim, Random::Range(1, _recoveredAnimLastIndex));
    ToggleRbKinematic(true);
    ToggleTailMotion(true);
    _isRagdoll = false;
    _frozen = false;
}

void RagdollController::ActivateRagdollWithoutHit() {
    SetAnimatorEnabled(false);
    ToggleRbKinematic(false);
    ToggleTailMotion(false);
    _isRagdoll = true;
    _frozen = false;
}

bool RagdollController::AllBonesSlowerThan(float speed) const {
    // The comparison is strict, so a bone moving at exactly the given speed counts as moving.
    // Bodies that are gone are skipped, and with none left the answer is true.
    for (const auto& body : _ragdollRbs)
        if (body && glm::length(body->Velocity()) >= speed) return false;
    return true;
}

void RagdollController::FreezeWhereItLies() {
    // _isRagdoll stays true while frozen, which is what Frozen() reports; the next activation
    // makes the bodies physical again and clears _frozen.
    if (!_isRagdoll || _frozen) return;
    ToggleRbKinematic(true);
    _frozen = true;
}

void RagdollController::ActivateRagDollWithHit(const WeaponData& data, const Vector3& centerPoint) {
    SetAnimatorEnabled(false);
    if (_animator) {
        // The recovery controller goes in before the trigger is set, since "StandUp" is meant for
        // its states.
        _animator->SetController(_recoveredAnimController);
        if (_animator->GetInteger(s_nextAnim) != 0) _animator->SetTrigger(s_standUp);
    }
    ToggleRbKinematic(false);
    ToggleTailMotion(false);
    _isRagdoll = true;
    _frozen = false;
    // The values are copied into the queue, so the weapon data need not outlive the delay.
    _pendingExplosions.push_back(
        {data.ExplosionForce, data.ExplosionRadius, data.ExplosionUpward, centerPoint});
    Tween::DelayedCall(
        kExplosionDelay, [this] { ApplyOldestExplosion(); }, /*ignoreTimeScale=*/true)
        .SetTarget(*this);
}

void RagdollController::ApplyOldestExplosion() {
    if (_pendingExplosions.empty()) return;
    // Every push waits the same delay, so calls come due in the order of their hits, and each
    // takes exactly one entry. Two hits 0.01 seconds apart therefore give two separate pushes,
    // each with its own centre and force.
    const PendingExplosion e = _pendingExplosions.front();
    _pendingExplosions.erase(_pendingExplosions.begin());
    for (const auto& body : _ragdollRbs)
        if (body) body->AddExplosionForce(e.force, e.center, e.radius, e.upward);
}

void RagdollController::ToggleRbKinematic(bool toggle) {
    for (const auto& body : _ragdollRbs)
        if (body) body->SetIsKinematic(toggle);
}

// A fade-in still pending from an earlier toggle is cancelled, so a tail switched off stays at 0.
void RagdollController::ToggleTailMotion(bool toggle) {
    for (size_t i = 0; i < _tailMotions.size(); ++i) {
        TailBoneAnimator* tail = _tailMotions[i].Get();
        if (!tail) continue;
        // Cancelled before the amount is set to 0, and also when switching on, so that repeated
        // toggles leave one pending fade-in per tail.
        _tailFadeIns[i].Kill();
        tail->SetBlendAmount(0);
        tail->SetEnabled(toggle);
        if (!toggle) continue;
        _tailFadeIns[i] =
            Tween::DelayedCall(
                kTailFadeInDelay, [tail] { tail->SetBlendAmount(kTailAmount); }, /*ignoreTimeScale=*/true)
                .SetTarget(*tail);
    }
}

void RagdollController::ChangeTailAnimAmount(float amount) {
    for (const auto& tail : _tailMotions)
        if (tail) tail->SetBlendAmount(amount);
}

void RagdollController::SetAnimatorEnabled(bool enabled) {
    if (_animator) _animator->SetEnabled(enabled);
}

void RagdollController::OnAnimatorMove(Animator& animator) {
    if (!_animator) return;
    Transform& root = transform();
    const Vector3 p = root.Position();
    const Vector3 d = animator.DeltaPosition();
    // A step of (0.2, 0.1, 0) in the animation moves the root by (0.1, 0.1, 0).
    root.SetPosition({p.x + kHorizontalRootMotion * d.x, p.y + d.y, p.z + kHorizontalRootMotion * d.z});
    root.SetRotation(root.Rotation() * animator.DeltaRotation());
}
