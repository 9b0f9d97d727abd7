// Tweens: values driven over time with easing, start delays, loops and sequences. They run in
// the engine's tween stage, scaled-time tweens first, then those on unscaled time. A handle is
// generation-checked, so one kept after its tween ended reads as inactive and ignores calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/animation/animation_curve.h"
#include "platform/animation/easing.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

enum class LoopType : uint8_t {
    Restart,  // each loop starts again from the start value
    Yoyo,     // each loop plays the previous one backwards
};

// What a tween drives. Begin runs once, when the tween starts after its delay, so the start
// value is read then; Apply gets the eased progress (0 at the start value, 1 at the end value).
class TweenPlug {
public:
    virtual ~TweenPlug() = default;
    virtual void Begin() = 0;
    virtual void Apply(float eased, bool snap) = 0;
};

class Sequence;

class Tween {
public:
    Tween() = default;

    // Value tweens from the getter's value at start to `endValue` over `duration` seconds.
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                    float duration);
    // Rounds to the nearest integer on every step.
    static Tween To(std::function<int()> getter, std::function<void(int)> setter, int endValue,
                    float duration);
    static Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 endValue,
                    float duration);
    static Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue,
                    float duration);
    static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue,
                    float duration);
    // A tween of any plug; with a target it ends quietly when the target is destroyed.
    static Tween Drive(std::unique_ptr<TweenPlug> plug, float duration, const Object* target = nullptr);
    // Calls `callback` once after `seconds`; real time unless told otherwise.
    static Tween DelayedCall(float seconds, std::function<void()> callback, bool ignoreTimeScale = true);
    static Sequence NewSequence();

    // Every running tween whose target is `target` (for a game object: also its components).
    // Returns how many were affected.
    static int Kill(const Object& target, bool complete = false);
    static int Complete(const Object& target);
    static bool IsTweening(const Object& target);
    static void KillAll(bool complete = false);
    static int ActiveCount();
    // Tweens made since the program started (delayed calls and sequences too): tells a caller
    // which frames started one.
    static uint64_t MadeCount();

    // Settings. Out-quad easing unless set; sequences are linear.
    Tween& SetEase(Ease ease);
    // Progress read from the curve, its first to last key spanning the tween.
    Tween& SetEase(AnimationCurve curve);
    Tween& SetDelay(float seconds);
    // `loops` -1 repeats for ever; inside a sequence for ever counts as once.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetIgnoreTimeScale(bool ignore = true);
    Tween& SetSpeed(float factor);
    // Rounds driven values to whole units.
    Tween& SetSnapping(bool snap = true);
    Tween& SetTarget(const Object& target);

    Tween& OnStart(std::function<void()> callback);     // when the delay is over
    Tween& OnUpdate(std::function<void()> callback);    // after every step
    Tween& OnComplete(std::function<void()> callback);  // when the last loop ends
    Tween& OnKill(std::function<void()> callback);      // when it ends for any reason

    // Ends the tween; with `complete` it first jumps to its end and runs its completion.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }

    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }
    // Seconds, delay excluded; for ever reads as infinity.
    float Duration(bool includeLoops = true) const;
    // Seconds played since the delay ended.
    float Elapsed() const;
    int CompletedLoops() const;

    bool operator==(const Tween&) const = default;

protected:
    friend class TweenWorld;
    uint32_t _slot = 0;
    uint32_t _generation = 0;  // 0: an empty handle
};

// Tweens and callbacks laid out on one timeline; the sequence owns what it is given.
// Set a tween up before adding it: its length is taken when it is added.
class Sequence : public Tween {
public:
    Sequence() = default;
    Sequence& Append(Tween tween);
    // Starts together with the tween appended last.
    Sequence& Join(Tween tween);
    Sequence& Insert(float atSeconds, Tween tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atSeconds, std::function<void()> callback);

private:
    friend class TweenWorld;
};
