// Builds a humanoid ragdoll of 11 bones (capsule colliders, rigid bodies, joints) under a root
// object, standing kinematic until switched; shared by characters, tests and benchmarks.
#pragma once

#include <array>

#include "platform/core/game_object.h"
#include "platform/physics/physics.h"

enum class RagdollBone {
    Pelvis,
    Spine,
    Head,
    UpperArmLeft,
    LowerArmLeft,
    UpperArmRight,
    LowerArmRight,
    UpperLegLeft,
    LowerLegLeft,
    UpperLegRight,
    LowerLegRight,
};
inline constexpr size_t kRagdollBoneCount = 11;

struct RagdollDefinition {
    float totalMass = 20.0f;
    bool kinematic = true;
    int layer = 0;
    float drag = 0.1f;
    float angularDrag = 1.0f;
    float rollingFriction = 0.05f;
};

struct Ragdoll {
    ObjectPtr<GameObject> root;
    std::array<ObjectPtr<Rigidbody>, kRagdollBoneCount> bodies;
    std::array<ObjectPtr<Joint>, kRagdollBoneCount - 1> joints;  // every bone but the pelvis

    Rigidbody& Body(RagdollBone bone) const { return *bodies[static_cast<size_t>(bone)]; }
    Transform& Bone(RagdollBone bone) const { return Body(bone).transform(); }
    void SetKinematic(bool kinematic) const;
    void AddExplosionForce(float force, const Vector3& center, float radius, float upwardsModifier) const;
    // The fastest bone's speed, and the widest gap between the two sides of a joint.
    float MaxSpeed() const;
    float MaxJointGap() const;
};

// Fills `root` (a fresh object or a template's root) with the bones; its origin is at the feet.
Ragdoll BuildRagdoll(GameObject& root, const RagdollDefinition& definition = {});
