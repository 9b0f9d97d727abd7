/*
 * Turns a fixed table of bones into a tree of game objects, each with a capsule collider and a
 * rigid body, and joins every bone but the pelvis to its parent's body. BuildRagdoll walks the
 * table once from top to bottom, so a parent's body exists by the time its children look it up.
 * The handles it gathers make up the Ragdoll, whose methods push all the bodies at once or take
 * the largest value found among them, passing over empty handles.
 */
#include "platform/physics/ragdoll_builder.h"

#include <algorithm>

namespace {

struct BoneSpec {
    const char* name;
    // Must be smaller than the row's own index, because the build loop reads bodies[parent], which
    // is filled in row order.
    int parent;        // index into the table; -1 for the root object
    Vector3 position;  // local to the parent bone, at the joint
    float radius, height;
    Axis direction;
    Vector3 center;  // of the capsule, local
    // Fraction of the definition's totalMass. The rows add up to 1, so changing one share means
    // adjusting others to keep the total.
    float massShare;
    // None belongs to row 0 alone: a joint there would look up body -1 and write to joint slot -1.
    enum { None, Cone, Hinge } joint;
    Vector3 axis;                 // twist or hinge axis, local
    float twist, swing1, swing2;  // cone limits, degrees
    // Elbows run from -130 to 0 and knees from 0 to 120, so they bend opposite ways about the same
    // local X axis, with the straight limb at 0.
    float minAngle, maxAngle;     // hinge limits, degrees
};

// A figure about 1.8 units tall, arms hanging; the order is RagdollBone's.
constexpr BoneSpec kBones[kRagdollBoneCount] = {
    {"Pelvis", -1, {0, 1.0f, 0}, 0.13f, 0.36f, Axis::X, {0, 0, 0}, 0.20f, BoneSpec::None, {}, 0, 0, 0, 0, 0},
    {"Spine",
     0,
     {0, 0.15f, 0},
     0.14f,
     0.50f,
     Axis::Y,
     {0, 0.25f, 0},
     0.20f,
     BoneSpec::Cone,
     {0, 1, 0},
     20,
     30,
     30,
     0,
     0},
    {"Head",
     1,
     {0, 0.55f, 0},
     0.11f,
     0.30f,
     Axis::Y,
     {0, 0.12f, 0},
     0.08f,
     BoneSpec::Cone,
     {0, 1, 0},
     30,
     35,
     35,
     0,
     0},
    {"UpperArm.L",
     1,
     {-0.24f, 0.45f, 0},
     0.05f,
     0.30f,
     Axis::Y,
     {0, -0.15f, 0},
     0.04f,
     BoneSpec::Cone,
     {0, -1, 0},
     40,
     70,
     70,
     0,
     0},
    {"LowerArm.L",
     3,
     {0, -0.30f, 0},
     0.045f,
     0.30f,
     Axis::Y,
     {0, -0.15f, 0},
     0.03f,
     BoneSpec::Hinge,
     {1, 0, 0},
     0,
     0,
     0,
     -130,
     0},
    {"UpperArm.R",
     1,
     {0.24f, 0.45f, 0},
     0.05f,
     0.30f,
     Axis::Y,
     {0, -0.15f, 0},
     0.04f,
     BoneSpec::Cone,
     {0, -1, 0},
     40,
     70,
     70,
     0,
     0},
    {"LowerArm.R",
     5,
     {0, -0.30f, 0},
     0.045f,
     0.30f,
     Axis::Y,
     {0, -0.15f, 0},
     0.03f,
     BoneSpec::Hinge,
     {1, 0, 0},
     0,
     0,
     0,
     -130,
     0},
    {"UpperLeg.L",
     0,
     {-0.10f, -0.05f, 0},
     0.07f,
     0.45f,
     Axis::Y,
     {0, -0.22f, 0},
     0.10f,
     BoneSpec::Cone,
     {0, -1, 0},
     20,
     60,
     30,
     0,
     0},
    {"LowerLeg.L",
     7,
     {0, -0.45f, 0},
     0.06f,
     0.50f,
     Axis::Y,
     {0, -0.25f, 0},
     0.09f,
     BoneSpec::Hinge,
     {1, 0, 0},
     0,
     0,
     0,
     0,
     120},
    {"UpperLeg.R",
     0,
     {0.10f, -0.05f, 0},
     0.07f,
     0.45f,
     Axis::Y,
     {0, -0.22f, 0},
     0.10f,
     BoneSpec::Cone,
     {0, -1, 0},
     20,
     60,
     30,
     0,
     0},
    {"LowerLeg.R",
     9,
     {0, -0.45f, 0},
     0.06f,
     0.50f,
     Axis::Y,
     {0, -0.25f, 0},
     0.09f,
     BoneSpec::Hinge,
     {1, 0, 0},
     0,
     0,
     0,
     0,
     120},
};

}  // namespace

Ragdoll BuildRagdoll(GameObject& root, const RagdollDefinition& d) {
    Ragdoll ragdoll;
    ragdoll.root = root;
    for (size_t i = 0; i < kRagdollBoneCount; ++i) {
        const BoneSpec& spec = kBones[i];
        // The pelvis hangs from the caller's root and every other bone from its parent bone, which
        // is why the table's positions are local offsets. The left knee, for example, sits at 1.0
        // - 0.05 - 0.45 = 0.5 above the root.
        Transform* parent = spec.parent < 0 ? &root.transform() : &ragdoll.bodies[spec.parent]->transform();
        GameObject& bone = GameObject::Create(spec.name, parent);
        bone.SetLayer(d.layer);
        bone.transform().SetLocalPosition(spec.position);
        bone.AddComponent<CapsuleCollider>({.radius = spec.radius,
                                            .height = spec.height,
                                            .direction = spec.direction,
                                            .center = spec.center});
        // With the default total of 20, the head's share of 0.08 gives it a mass of 1.6.
        auto& body = bone.AddComponent<Rigidbody>({.mass = d.totalMass * spec.massShare,
                                                   .isKinematic = d.kinematic,
                                                   .drag = d.drag,
                                                   .angularDrag = d.angularDrag,
                                                   .rollingFriction = d.rollingFriction});
        ragdoll.bodies[i] = body;
        if (spec.joint == BoneSpec::None) continue;
        Rigidbody* connected = ragdoll.bodies[spec.parent].Get();
        Joint* joint = nullptr;
        // All cone rows twist about local +Y or -Y, so the fixed Z swing axis is perpendicular to
        // each of them. A new row twisting about Z would need another swing axis.
        if (spec.joint == BoneSpec::Cone)
            joint = &bone.AddComponent<CharacterJoint>({.connectedBody = connected,
                                                        .axis = spec.axis,
                                                        .swingAxis = {0, 0, 1},
                                                        .twistLimit = spec.twist,
                                                        .swing1Limit = spec.swing1,
                                                        .swing2Limit = spec.swing2});
        else
            joint = &bone.AddComponent<HingeJoint>({.connectedBody = connected,
                                                    .axis = spec.axis,
                                                    .minAngle = spec.minAngle,
                                                    .maxAngle = spec.maxAngle});
        // Joints are stored one slot below their bone, since the pelvis has none: the head, bone
        // 2, has its joint in slot 1.
        ragdoll.joints[i - 1] = *joint;
    }
    return ragdoll;
}

void Ragdoll::SetKinematic(bool kinematic) const {
    for (const auto& b : bodies)
        if (b) b->SetIsKinematic(kinematic);
}

void Ragdoll::AddExplosionForce(float force, const Vector3& center, float radius,
                                float upwardsModifier) const {
    for (const auto& b : bodies)
        if (b) b->AddExplosionForce(force, center, radius, upwardsModifier);
}

// Returns 0 when no body is left, so a result of 0 does not by itself prove that the ragdoll is at
// rest.
float Ragdoll::MaxSpeed() const {
    float fastest = 0;
    for (const auto& b : bodies)
        if (b) fastest = std::max(fastest, glm::length(b->Velocity()));
    return fastest;
}

// The two anchors of a joint coincide while it holds, so their distance shows how far the bones
// have been pulled apart.
float Ragdoll::MaxJointGap() const {
    float widest = 0;
    for (const auto& j : joints)
        if (j) widest = std::max(widest, glm::length(j->AnchorOnBody() - j->AnchorOnConnectedBody()));
    return widest;
}
