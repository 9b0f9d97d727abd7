// Animation: procedural clips, controller assets (states, int parameters, triggers,
// transitions), the animator component with root motion, and legacy clip players for UI.
// Animators advance in the animation stage of each frame, on scaled time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

// A clip is code: `sample` poses the figure under `root` at a time in 0..length; the root
// curves give the root's offset from the clip's start, in the root's own frame.
struct AnimationClip {
    std::string name;
    float length = 1.0f;  // seconds
    bool loop = true;
    std::function<void(Transform& root, float time)> sample;
    std::function<Vector3(float time)> rootPosition;
    std::function<Quaternion(float time)> rootRotation;
};
using ClipPtr = std::shared_ptr<const AnimationClip>;

enum class AnimatorParameterType { Int, Trigger };
struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Int;
    int defaultValue = 0;
};

struct AnimatorCondition {
    enum class Kind { Trigger, Equals, NotEquals, Greater, Less };
    std::string parameter;
    Kind kind = Kind::Trigger;
    int value = 0;
};

struct AnimatorTransition {
    std::string from;  // empty: from any other state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool atEnd = false;  // only once the clip has played through
};

struct AnimatorState {
    std::string name;
    ClipPtr clip;
};

// The asset: shared by every animator that uses it, never changed by them.
struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;            // the first is the entry state
    std::vector<AnimatorTransition> transitions;  // the first that holds is taken

    const AnimatorState* FindState(std::string_view stateName) const;
};
using ControllerPtr = std::shared_ptr<const AnimatorController>;

class Animator;
// A component beside an animator that takes its root motion instead of the animator applying it.
class RootMotionReceiver {
public:
    virtual ~RootMotionReceiver() = default;
    virtual void OnAnimatorMove(Animator& animator) = 0;
};

struct AnimatorDefinition {
    ControllerPtr controller{};
    bool applyRootMotion = true;
};

class Animator final : public Behaviour {
public:
    using Definition = AnimatorDefinition;
    explicit Animator(const Definition& d = {});

    static int StringToHash(std::string_view name);

    // Parameters live in the animator, by name hash, and survive a controller swap. A name the
    // controller does not define is logged as a warning and otherwise kept.
    void SetInteger(int hash, int value);
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    int GetInteger(int hash) const;
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    // A trigger stays set until a transition uses it or it is reset.
    void SetTrigger(int hash);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(int hash);
    bool GetTrigger(int hash) const;
    bool GetTrigger(std::string_view name) const { return GetTrigger(StringToHash(name)); }

    const ControllerPtr& Controller() const { return _controller; }
    // A different controller starts again from its entry state; the same one changes nothing.
    void SetController(ControllerPtr controller);

    const std::string& CurrentState() const;
    float StateTime() const { return _time; }
    bool ApplyRootMotion() const { return _applyRootMotion; }
    void SetApplyRootMotion(bool apply) { _applyRootMotion = apply; }
    // This frame's root motion, in world space.
    const Vector3& DeltaPosition() const { return _deltaPosition; }
    const Quaternion& DeltaRotation() const { return _deltaRotation; }

    // One step: transitions, time, pose, root motion. The animation stage calls it.
    void Advance(float seconds);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    ControllerPtr _controller;
    const AnimatorState* _state = nullptr;
    float _time = 0;
    bool _applyRootMotion;
    std::unordered_map<int, int> _ints;
    std::unordered_map<int, bool> _triggers;
    Vector3 _deltaPosition{0, 0, 0};
    Quaternion _deltaRotation{1, 0, 0, 0};
    // The object's root motion receiver, looked up again whenever the scene's structure changed.
    RootMotionReceiver* _receiver = nullptr;
    uint64_t _receiverFor = ~0ull;  // the structure version (the scene's, for a 3D object) at the look-up

    bool Defines(int hash) const;
    bool Holds(const AnimatorTransition& t) const;
    void Enter(const AnimatorState* state);
    void RootMotion(float from, float to, bool wrapped);
};

// Plays named clips on its object, one at a time, with no controller (the tutorial hands).
class LegacyAnimation final : public Behaviour {
public:
    void AddClip(ClipPtr clip);
    bool Play(std::string_view name);
    void Stop();
    bool IsPlaying() const { return _playing != nullptr; }
    const std::string& PlayingClip() const;
    void Advance(float seconds);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<ClipPtr> _clips;
    const AnimationClip* _playing = nullptr;
    float _time = 0;
};
