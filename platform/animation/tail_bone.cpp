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
bool IsUniform(const Vector3& s) { return s.x == s.y && s.y == s.z; }

// A world pose under evenly scaled parents: what a child's pose follows from without matrices.
struct Pose {
    Vector3 position{0, 0, 0};
    Quaternion rotation{1, 0, 0, 0};
    float scale = 1;
    Vector3 At(const Vector3& local) const { return position + rotation * (scale * local); }
};
}  // namespace

// The chain's world poses are carried down from the first bone's parent, one bone at a time,
// instead of each bone asking its transform (which walks up to the root every time). Each bone
// is turned once: from its animated turn to where its lagging child points.
void TailBoneAnimator::LateUpdate() {
    const float dt = Time::DeltaTime();
    // A bone destroyed or unparented since the chain was read: read the chain again.
    for (const Bone& b : _bones)
        if (!b.transform || b.transform->ChildCount() == 0) {
            Collect();
            break;
        }
    if (_bones.empty()) return;
    const Transform* top = _bones.front().transform->Parent();
    Pose parent;
    if (top) parent = {top->Position(), top->Rotation(), top->LossyScale().x};
    const bool even = !top || IsUniform(top->LossyScale());
    for (Bone& b : _bones) {
        Transform& bone = *b.transform;
        // A bone something else turned this frame keeps that turn as its animated one.
        if (bone.LocalRotation() != b.written) b.source = bone.LocalRotation();
        if (!even || !IsUniform(bone.LocalScale())) {
            // Skewed or unevenly scaled: the tail is left as animated.
            if (bone.LocalRotation() != b.source) bone.SetLocalRotation(b.source);
            b.written = bone.LocalRotation();
            _settle = true;
            continue;
        }
        const Pose at{parent.At(bone.LocalPosition()), parent.rotation * b.source,
                      parent.scale * bone.LocalScale().x};
        const Vector3 target = at.At(bone.GetChild(0)->LocalPosition());
        if (_settle) {
            b.tip = target;
            b.velocity = Vectors::Zero;
        } else {
            b.velocity += ((target - b.tip) * _d.stiffness - b.velocity * _d.damping) * dt;
            b.tip += b.velocity * dt;
        }
        // Turn the bone so that its child points at the lagging tip, by the blend amount: that
        // part of the swing, interpolated linearly (the lag is a small turn, where it is as good
        // as a spherical one).
        Quaternion turn = b.source;
        const Vector3 from = target - at.position, to = b.tip - at.position;
        if (_d.blendAmount > 0 && glm::length(from) > 1e-5f && glm::length(to) > 1e-5f) {
            const Quaternion swing(glm::normalize(from), glm::normalize(to));
            const float t = _d.blendAmount;
            const Quaternion part = glm::normalize(Quaternions::Identity * (1 - t) + swing * t);
            turn = glm::normalize(glm::conjugate(parent.rotation) * (part * at.rotation));
        }
        if (bone.LocalRotation() != turn) bone.SetLocalRotation(turn);
        b.written = bone.LocalRotation();
        parent = {at.position, parent.rotation * b.written, at.scale};
    }
    _settle = false;
}
