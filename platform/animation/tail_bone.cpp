#include "platform/animation/tail_bone.h"

#include <algorithm>

#include "platform/core/time.h"
#include "platform/core/transform.h"

void TailBoneAnimator::SetBlendAmount(float amount) { _d.blendAmount = std::clamp(amount, 0.0f, 1.0f); }

void TailBoneAnimator::Collect() {
    _bones.clear();
    for (Transform* t = &transform(); t && t->ChildCount() > 0; t = t->GetChild(0))
        _bones.push_back(
            {t, t->LocalRotation(), t->LocalRotation(), t->GetChild(0)->Position(), Vectors::Zero});
}

void TailBoneAnimator::Start() { Collect(); }

void TailBoneAnimator::OnEnable() { _settle = true; }

namespace {
Matrix4x4 Trs(const Vector3& p, const Quaternion& r, const Vector3& s) {
    Matrix4x4 m = glm::mat4_cast(r);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vector4(p, 1);
    return m;
}
}  // namespace

// The chain's world poses are carried down from the first bone's parent, one bone at a time,
// instead of each bone asking its transform (which walks up to the root every time).
void TailBoneAnimator::LateUpdate() {
    const float dt = Time::DeltaTime();
    // A bone destroyed or unparented since the chain was read: read the chain again.
    for (const Bone& b : _bones)
        if (!b.transform || b.transform->ChildCount() == 0) {
            Collect();
            break;
        }
    if (_bones.empty()) return;
    // Back to the animated pose first; a bone something else turned this frame keeps that turn.
    for (Bone& b : _bones) {
        if (b.transform->LocalRotation() != b.written) b.source = b.transform->LocalRotation();
        b.transform->SetLocalRotation(b.source);
    }
    const Transform* top = _bones.front().transform->Parent();
    Matrix4x4 parentMatrix = top ? top->LocalToWorldMatrix() : Matrix4x4(1.0f);
    Quaternion parentRotation = top ? top->Rotation() : Quaternions::Identity;
    for (Bone& b : _bones) {
        Transform& bone = *b.transform;
        const Matrix4x4 boneMatrix =
            parentMatrix * Trs(bone.LocalPosition(), bone.LocalRotation(), bone.LocalScale());
        const Quaternion boneRotation = parentRotation * bone.LocalRotation();
        const Vector3 bonePosition(boneMatrix[3]);
        const Vector3 target(boneMatrix * Vector4(bone.GetChild(0)->LocalPosition(), 1));
        if (_settle) {
            b.tip = target;
            b.velocity = Vectors::Zero;
        } else {
            b.velocity += ((target - b.tip) * _d.stiffness - b.velocity * _d.damping) * dt;
            b.tip += b.velocity * dt;
        }
        // Turn the bone so that its child points at the lagging tip, by the blend amount.
        const Vector3 from = target - bonePosition, to = b.tip - bonePosition;
        if (_d.blendAmount > 0 && glm::length(from) > 1e-5f && glm::length(to) > 1e-5f) {
            const Quaternion swing(glm::normalize(from), glm::normalize(to));
            const Quaternion turned = glm::slerp(boneRotation, swing * boneRotation, _d.blendAmount);
            bone.SetLocalRotation(glm::normalize(glm::inverse(parentRotation) * turned));
        }
        b.written = bone.LocalRotation();
        parentMatrix = parentMatrix * Trs(bone.LocalPosition(), bone.LocalRotation(), bone.LocalScale());
        parentRotation = parentRotation * bone.LocalRotation();
    }
    _settle = false;
}
