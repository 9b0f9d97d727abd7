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

void TailBoneAnimator::LateUpdate() {
    const float dt = Time::DeltaTime();
    // A bone destroyed or unparented since the chain was read: read the chain again.
    for (const Bone& b : _bones)
        if (!b.transform || b.transform->ChildCount() == 0) {
            Collect();
            break;
        }
    // Back to the animated pose first; a bone something else turned this frame keeps that turn.
    for (Bone& b : _bones) {
        if (b.transform->LocalRotation() != b.written) b.source = b.transform->LocalRotation();
        b.transform->SetLocalRotation(b.source);
    }
    for (Bone& b : _bones) {
        Transform& bone = *b.transform;
        const Transform& next = *bone.GetChild(0);
        const Vector3 target = next.Position();
        if (_settle) {
            b.tip = target;
            b.velocity = Vectors::Zero;
        } else {
            b.velocity += ((target - b.tip) * _d.stiffness - b.velocity * _d.damping) * dt;
            b.tip += b.velocity * dt;
        }
        // Turn the bone so that its child points at the lagging tip, by the blend amount.
        const Vector3 from = target - bone.Position(), to = b.tip - bone.Position();
        if (_d.blendAmount > 0 && glm::length(from) > 1e-5f && glm::length(to) > 1e-5f) {
            const Quaternion swing(glm::normalize(from), glm::normalize(to));
            const Quaternion turned = swing * bone.Rotation();
            bone.SetRotation(glm::slerp(bone.Rotation(), turned, _d.blendAmount));
        }
        b.written = bone.LocalRotation();
    }
    _settle = false;
}
