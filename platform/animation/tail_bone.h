// Tail-bone animator: secondary motion of a chain of bones. Each bone after the first lags
// behind where the animation puts it, on a damped spring, blended in by a 0..1 amount.
#pragma once

#include <vector>

#include "platform/core/object.h"

#include "platform/core/component.h"
#include "platform/core/math.h"

struct TailBoneDefinition {
    float stiffness = 60.0f;  // spring, per second squared
    float damping = 8.0f;     // per second
    float blendAmount = 1.0f;
};

// The chain is this object and its first children down to the last bone; bones are read
// when it starts.
class TailBoneAnimator final : public Behaviour {
public:
    using Definition = TailBoneDefinition;
    explicit TailBoneAnimator(const Definition& d = {}) : _d(d) {}

    float BlendAmount() const { return _d.blendAmount; }
    // Clamped to 0 (no effect) .. 1 (full effect).
    void SetBlendAmount(float amount);
    size_t ChainLength() const { return _bones.size(); }

protected:
    void Start() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    struct Bone {
        ObjectPtr<Transform> transform;  // turned so that its first child trails behind
        Quaternion source;               // the animated local rotation
        Quaternion written;              // what this animator set last frame
        Vector3 tip, velocity;           // the child's lagging position
    };
    Definition _d;
    std::vector<Bone> _bones;
    bool _settle = true;

    void Collect();
};
