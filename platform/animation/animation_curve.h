// Authored curves: keyframes with in and out tangents, evaluated as cubic Hermite segments and
// held flat before the first and after the last key. Used as tween easing and by scripts.
#pragma once

#include <cstddef>
#include <vector>

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving the key
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Zero slopes at both ends: slow in and slow out.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);

    // An empty curve reads 0; one key reads its value everywhere.
    float Evaluate(float time) const;

    const std::vector<Keyframe>& Keys() const { return _keys; }
    void AddKey(Keyframe key);
    size_t Length() const { return _keys.size(); }

private:
    std::vector<Keyframe> _keys;
};
