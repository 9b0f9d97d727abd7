// Switches a character between animation (animator on, bone bodies kinematic, tails swaying)
// and ragdoll (animator off, bodies physical, tails still), pushes the ragdoll with a hit's
// explosion, and applies the animator's root motion to the character's root.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/animation/tween.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

class Joint;
class Rigidbody;
class TailBoneAnimator;
struct WeaponData;

struct RagdollControllerDefinition {
    // The controller that holds the recovery (stand-up) animations; taken on the first hit.
    ControllerPtr recoveredAnimController{};
    // Exclusive upper bound of the recovery number drawn into "NextAnim".
    int32_t recoveredAnimLastIndex = 4;
};

class RagdollController final : public Behaviour, public RootMotionReceiver {
public:
    using Definition = RagdollControllerDefinition;
    explicit RagdollController(const Definition& d = {});

    static constexpr float kExplosionDelay = 0.02f;  // real seconds: the bodies turn physical first
    static constexpr float kTailFadeInDelay = 0.1f;  // real seconds
    static constexpr float kTailAmount = 0.5f;
    // The share of the animation's horizontal root motion the root takes (vertical is whole).
    static constexpr float kHorizontalRootMotion = 0.5f;

    // Ragdoll on, pushed by an explosion at `centerPoint` a moment later.
    void ActivateRagDollWithHit(const WeaponData& data, const Vector3& centerPoint);
    // Ragdoll on, no push: the body goes limp.
    void ActivateRagdollWithoutHit();
    // Back to animation with a random recovery.
    void ResetRagdoll();
    // A ragdoll at rest stays where it lies, its bodies kinematic: nothing simulates it until a
    // hit makes it a pushed ragdoll again.
    void FreezeWhereItLies();
    bool Frozen() const { return _isRagdoll && _frozen; }
    // Every bone slower than `speed` (units per second).
    bool AllBonesSlowerThan(float speed) const;
    void ToggleTailMotion(bool toggle);
    void ChangeTailAnimAmount(float amount);

    bool IsRagdoll() const { return _isRagdoll; }
    // Every body of the hierarchy, in hierarchy order.
    const std::vector<ObjectPtr<Rigidbody>>& RagdollBodies() const { return _ragdollRbs; }

    static int NextAnimHash() { return s_nextAnim; }
    static int StandUpHash() { return s_standUp; }

    // Horizontal root motion at half strength, vertical at full; the turn is applied after the
    // current rotation.
    void OnAnimatorMove(Animator& animator) override;

    // A bone whose joint has come further apart than this in a physics step is put back onto it
    // right after the step: the joints give under strong blasts and hard landings.
    static constexpr float kJointSlack = 0.02f;  // units
    // A ragdoll fallen this far below where the character started (off the edge of a ground
    // that ends) is taken out of the simulation: its bones are switched off.
    static constexpr float kFallDepth = 30.0f;  // units

    // Its bones were taken out of the simulation after a fall.
    bool FellAway() const { return _fellAway; }

protected:
    void Start() override;

private:
    struct PendingExplosion {
        float force, radius, upward;
        Vector3 center;
    };
    static inline const int s_nextAnim = Animator::StringToHash("NextAnim");
    static inline const int s_standUp = Animator::StringToHash("StandUp");

    std::vector<ObjectPtr<Rigidbody>> _ragdollRbs;
    ObjectPtr<Animator> _animator;
    std::vector<ObjectPtr<TailBoneAnimator>> _tailMotions;
    std::vector<Tween> _tailFadeIns;  // one per tail: a later toggle cancels a pending fade-in
    ControllerPtr _recoveredAnimController;
    int32_t _recoveredAnimLastIndex;
    // Hits waiting for their push, oldest first; the delayed call takes the oldest, so the
    // call needs to capture nothing but this controller.
    std::vector<PendingExplosion> _pendingExplosions;
    bool _isRagdoll = false;
    bool _frozen = false;
    bool _fellAway = false;
    float _startHeight = 0;
    // The joints of the hierarchy, parents first, with the index of the joint above each (-1
    // under the root bone) and room for one step's corrections.
    struct JointLink {
        ObjectPtr<Joint> joint;
        int parent;
        Vector3 position, correction;
    };
    std::vector<JointLink> _joints;

    void ToggleRbKinematic(bool toggle);
    void SetAnimatorEnabled(bool enabled);
    void ApplyOldestExplosion();
    void KeepBonesOnJoints();
    bool BelowTheFallDepth() const;
    void TakeOutOfSimulation();
    Routine AfterEveryPhysicsStep();
};
