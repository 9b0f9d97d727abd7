#include "platform/animation/tween.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

namespace {

// Marks a record that no sequence owns, and also a sequence entry that holds a callback instead of
// a child.
constexpr uint32_t kNoParent = std::numeric_limits<uint32_t>::max();
constexpr float kForever = std::numeric_limits<float>::infinity();

enum class Kind : uint8_t { Plug, Sequence, Callback };
enum class State : uint8_t { Free, Live, Killed };

struct Entry {
    float at;
    uint32_t child;  // kNoParent for a callback
    std::function<void()> callback;
};

// One pooled tween, sequence or delayed call. Release sets it back to these defaults, so Create
// fills in only what differs.
struct Record {
    // Raised at each release, so handles to the slot's earlier tween stop matching. It is never 0,
    // the value Find takes as no tween.
    uint32_t generation = 1;
    State state = State::Free;
    Kind kind = Kind::Plug;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    bool ignoreTimeScale = false;
    bool snapping = false;
    // Set when the timeline first reaches the end of the delay. It is not cleared by a rewind, so
    // the start value is read once and later loops replay from it.
    bool started = false;
    bool completed = false;
    int loops = 1;
    float delay = 0;
    float duration = 0;  // one loop
    float speed = 1;
    float position = 0;  // on the tween's own timeline: delay, then the loops
    int completedLoops = 0;
    // Update leaves a record alone in the frame that made it.
    int64_t createdFrame = 0;
    uint32_t parent = kNoParent;
    const Object* target = nullptr;
    const Object* targetOwner = nullptr;  // the game object of a component target
    // Outlives the target and tells whether it still exists, so the raw pointers above need only
    // be compared, not followed.
    std::shared_ptr<Object::Life> targetLife;
    std::shared_ptr<const AnimationCurve> curve;
    std::unique_ptr<TweenPlug> plug;
    std::function<void()> onStart, onUpdate, onComplete, onKill;
    std::vector<Entry> entries;  // sequences, ordered by time
    float lastAppendedAt = 0;    // where Join places a tween

    // Infinite for an endless tween, which then never reaches its end in Goto.
    float Total() const { return loops < 0 ? kForever : duration * static_cast<float>(loops); }
    bool TargetGone() const { return targetLife && !targetLife->object; }
};

template <typename T>
T Lerp(const T& a, const T& b, float t) {
    return a + (b - a) * t;
}
inline int Lerp(int a, int b, float t) {
    // Works in double, so b - a cannot overflow an int, and rounds to the nearest: 0 to 10 at 0.25
    // gives 2.5, which lround makes 3.
    return static_cast<int>(std::lround(static_cast<double>(a) + (static_cast<double>(b) - a) * t));
}
inline Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

template <typename T>
T Snap(T v) {
    if constexpr (std::is_same_v<T, float>)
        return std::round(v);
    else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3>)
        return glm::round(v);
    else
        return v;
}

template <typename T>
class ValuePlug final : public TweenPlug {
public:
    ValuePlug(std::function<T()> getter, std::function<void(T)> setter, T end)
        : _getter(std::move(getter)), _setter(std::move(setter)), _end(end) {}
    // Called when the delay is over, not at creation, so the tween sets out from the value of that
    // moment.
    void Begin() override { _start = _getter(); }
    void Apply(float eased, bool snap) override {
        T v = Lerp(_start, _end, eased);
        _setter(snap ? Snap(v) : v);
    }

private:
    std::function<T()> _getter;
    std::function<void(T)> _setter;
    T _start{};
    T _end;
};

// Transform tweens without indirection: the hot path of most tweens in a scene.
class TransformPlug final : public TweenPlug {
public:
    enum class Mode : uint8_t {
        Position,
        LocalPosition,
        LocalX,
        Jump,
        Rotation,
        LocalRotation,
        LookAt,
        Scale
    };
    TransformPlug(Transform& t, Mode mode, Vector3 end) : _t(t), _mode(mode), _end(end) {}
    float jumpPower = 0;
    int jumps = 1;
    Vector3 up = Vectors::Up;

    void Begin() override {
        switch (_mode) {
            case Mode::Position:
            case Mode::Jump:
                _start = _t.Position();
                break;
            case Mode::LocalPosition:
            case Mode::LocalX:
                _start = _t.LocalPosition();
                break;
            case Mode::Scale:
                _start = _t.LocalScale();
                break;
            case Mode::Rotation:
                _from = _t.Rotation();
                // Angles become a quaternion once, and slerp takes the shorter arc: from no
                // rotation, a 270 degree turn about one axis runs as 90 degrees the other way.
                _to = Quaternions::Euler(_end);
                break;
            case Mode::LocalRotation:
                _from = _t.LocalRotation();
                _to = Quaternions::Euler(_end);
                break;
            case Mode::LookAt: {
                _from = _t.Rotation();
                const Vector3 dir = _end - _t.Position();
                // A point at the transform's own position gives no direction, so the rotation
                // stays as it is. The direction is fixed here; moving the transform later does not
                // re-aim the turn.
                _to = glm::dot(dir, dir) > 1e-12f ? Quaternions::LookRotation(dir, up) : _from;
                break;
            }
        }
    }

    void Apply(float e, bool snap) override {
        auto snapped = [snap](Vector3 v) { return snap ? glm::round(v) : v; };
        switch (_mode) {
            case Mode::Position:
                _t.SetPosition(snapped(Lerp(_start, _end, e)));
                break;
            case Mode::LocalPosition:
                _t.SetLocalPosition(snapped(Lerp(_start, _end, e)));
                break;
            case Mode::LocalX: {
                // Read afresh on each step, so that y and z set by others during the tween are
                // kept.
                Vector3 p = _t.LocalPosition();
                p.x = _start.x + (_end.x - _start.x) * e;
                _t.SetLocalPosition(snap ? Vector3{std::round(p.x), p.y, p.z} : p);
                break;
            }
            case Mode::Jump: {
                // A parabola per jump on top of the straight line: 0 at each end, the full
                // height halfway.
                const float phase = e * static_cast<float>(jumps);
                const float u = phase - std::floor(phase);
                // Two jumps at e = 0.25: phase 0.5, u 0.5, lift jumpPower * 4 * 0.25, the full
                // height. From e = 1 on the lift is 0, so an easing that overshoots does not begin
                // another jump.
                const float lift = e >= 1 ? 0 : jumpPower * 4 * u * (1 - u);
                _t.SetPosition(snapped(Lerp(_start, _end, e) + up * lift));
                break;
            }
            case Mode::Scale:
                _t.SetLocalScale(snapped(Lerp(_start, _end, e)));
                break;
            case Mode::Rotation:
            case Mode::LookAt:
                _t.SetRotation(glm::slerp(_from, _to, e));
                break;
            case Mode::LocalRotation:
                _t.SetLocalRotation(glm::slerp(_from, _to, e));
                break;
        }
    }

private:
    // The shortcuts also pass this transform as the tween's target, which is what the TargetGone
    // checks look at before a step reaches this reference.
    Transform& _t;
    Mode _mode;
    Vector3 _end;
    Vector3 _start{};
    Quaternion _from{1, 0, 0, 0}, _to{1, 0, 0, 0};
};

}  // namespace

// The tweens of the running engine: a pool of records addressed by slot and generation.
class TweenWorld {
public:
    // Each access checks the registration first, so the first tween made under a new engine clears
    // the pool and adds the stage.
    static TweenWorld& Get() {
        static TweenWorld world;
        world.EnsureRegistered();
        return world;
    }

    // Null for an empty or stale handle and for a tween already killed but not yet freed. Callers
    // rely on this to make calls on dead handles harmless.
    Record* Find(const Tween& h) {
        if (h._generation == 0 || h._slot >= _records.size()) return nullptr;
        Record& r = _records[h._slot];
        return r.generation == h._generation && r.state == State::Live ? &r : nullptr;
    }
    Tween HandleOf(uint32_t slot) const {
        Tween h;
        h._slot = slot;
        h._generation = _records[slot].generation;
        return h;
    }
    static uint32_t SlotOf(const Tween& h) { return h._slot; }

    Tween Create(Kind kind, float duration, std::unique_ptr<TweenPlug> plug) {
        uint32_t slot;
        if (!_free.empty()) {
            slot = _free.back();
            _free.pop_back();
        } else {
            slot = static_cast<uint32_t>(_records.size());
            _records.emplace_back();
        }
        Record& r = _records[slot];
        r.state = State::Live;
        r.kind = kind;
        r.ease = kind == Kind::Plug ? Ease::OutQuad : Ease::Linear;
        r.duration = std::max(0.0f, duration);
        r.plug = std::move(plug);
        r.createdFrame = Time::FrameCount();
        _active.push_back(slot);
        ++_made;
        return HandleOf(slot);
    }

    void SetTarget(Record& r, const Object& target) {
        r.target = &target;
        r.targetLife = target.LifeBlock();
        auto* component = dynamic_cast<const Component*>(&target);
        // Remembering the owner lets a kill or query by game object also match tweens whose target
        // is one of its components.
        r.targetOwner = component && component->Attached() ? &component->gameObject() : nullptr;
    }

    // Kill: marks it; the record is freed after the running update, so a callback may kill
    // the very tween that calls it.
    void Kill(uint32_t slot, bool complete) {
        Record& r = _records[slot];
        if (r.state != State::Live) return;
        // Keeps the record in place while the completion and kill callbacks run. Inside an update
        // the count does not return to 0 here, so the freeing waits for the end of that update.
        ++_busy;
        // A destroyed target is not touched again, not even to complete.
        if (complete && !r.completed && !r.TargetGone()) CompleteNow(slot);
        Finish(slot);
        if (--_busy == 0) ReleaseKilled();
    }

    void Finish(uint32_t slot) {
        Record& r = _records[slot];
        if (r.state != State::Live) return;  // its completion killed it
        r.state = State::Killed;
        _dirty = true;
        for (const Entry& e : r.entries)
            if (e.child != kNoParent) _records[e.child].state = State::Killed;
        if (r.onKill) CallKept(slot, &Record::onKill);
    }

    // Runs a callback moved out of its record (it may kill or edit its own tween) and puts it
    // back unless it set another: a copy would allocate for every callback too big to keep in
    // place. Records are freed only after the update or kill that runs it, so the slot is this
    // tween's still.
    void CallKept(uint32_t slot, std::function<void()> Record::*field) {
        std::function<void()> callback = std::move(_records[slot].*field);
        _records[slot].*field = nullptr;
        callback();
        if (std::function<void()>& kept = _records[slot].*field; !kept) kept = std::move(callback);
    }

    void CompleteNow(uint32_t slot) {
        Record& r = _records[slot];
        if (r.loops < 0) {
            // For ever ends at the end of its first loop, where a single play would.
            r.loops = 1;
            // An endless tween may be far past its first loop, and moving back to that loop's end
            // would not complete it. Pulling the position back makes the move a forward one: delay
            // 0, duration 2, position 7.3 goes to 0 and then forward to 2.
            r.position = std::min(r.position, r.delay);
        }
        Goto(slot, r.delay + r.Total());
    }

    // Moves the tween to `to` on its timeline, rendering it and running the callbacks it
    // passes. Moving backwards (a yoyo sequence) renders without callbacks.
    void Goto(uint32_t slot, float to) {
        Record& r = _records[slot];
        const float from = r.position;
        if (from == to && r.started) return;
        r.position = to;
        const bool forward = to >= from;
        if (to < r.delay) {
            if (r.started) Render(r, 0, false);
            return;
        }
        if (!r.started) {
            r.started = true;
            if (r.plug) r.plug->Begin();
            if (r.onStart) r.onStart();
        }
        const float total = r.Total();
        // The end is where the update (or a sequence) clamps to, delay + total; taking the delay
        // off again in floats can land a hair short of total (0.06 + 0.2 - 0.06 < 0.2), and such
        // a tween would never complete. Within a float's rounding of the end is the end.
        const float end = r.delay + total;
        const bool atEnd = to >= end - std::max(end, 1.0f) * 4 * std::numeric_limits<float>::epsilon();
        const float t = atEnd ? total : std::min(to - r.delay, total);
        const float tFrom = std::clamp(from - r.delay, 0.0f, total);
        if (!forward && r.completed) r.completed = false;
        if (r.kind == Kind::Sequence)
            MoveSequence(r, tFrom, t, forward);
        else
            Render(r, t, t >= total);
        if (r.duration > 0 && r.loops != 0)
            r.completedLoops = static_cast<int>(std::floor(std::min(t, total) / r.duration));
        if (r.onUpdate) r.onUpdate();
        if (forward && t >= total && !r.completed) {
            r.completed = true;
            if (r.onComplete) CallKept(slot, &Record::onComplete);
        }
    }

    // Returns whether a tween of the other clock was passed over, so an empty pass is skipped.
    bool Update(bool unscaled) {
        const float dt = unscaled ? Time::UnscaledDeltaTime() : Time::DeltaTime();
        bool sawOther = false;
        const int64_t frame = Time::FrameCount();
        // While this is above 0 no record is freed and the running list is not compacted, so the
        // indices below stay valid through the callbacks.
        ++_busy;
        // Tweens made during the pass (a completion starting the next) wait for the next frame.
        const size_t count = _active.size();
        for (size_t i = 0; i < count; ++i) {
            const uint32_t slot = _active[i];
            Record& r = _records[slot];
            // Children of a sequence are moved by that sequence and must not also advance here.
            if (r.state != State::Live || r.parent != kNoParent) continue;
            if (r.ignoreTimeScale != unscaled) {
                sawOther = true;
                continue;
            }
            if (r.createdFrame == frame) continue;  // made this frame, after its time had passed
            if (r.TargetGone()) {
                Quiet(slot);
                continue;
            }
            const float step = dt * r.speed;
            // Skips a stopped clock, a speed of 0 and a NaN step.
            if (!(step > 0)) continue;
            Goto(slot, std::min(r.position + step, r.delay + r.Total()));
            // A callback may have killed the tween during the move.
            if (r.state != State::Live) continue;
            if (r.completed)
                Kill(slot, false);
            else if (r.loops < 0)
                Wrap(r);
        }
        if (--_busy == 0) ReleaseKilled();
        return sawOther;
    }

    template <typename F>
    // The matches go on a kept stack above those of the calls this one runs inside: completions
    // may start tweens of the same target, or kill more.
    int ForTarget(const Object& target, F&& f) {
        const size_t base = _matches.size();
        for (uint32_t slot : _active) {
            const Record& r = _records[slot];
            if (r.state == State::Live && r.parent == kNoParent &&
                (r.target == &target || r.targetOwner == &target))
                _matches.push_back(HandleOf(slot));
        }
        const size_t end = _matches.size();
        int n = 0;
        for (size_t i = base; i < end; ++i)
            if (const Tween h = _matches[i]; Find(h)) {
                f(SlotOf(h));
                ++n;
            }
        _matches.resize(base);
        return n;
    }

    // Asked every frame by objects that wait for their tweens: no list of matches is made.
    bool HasTarget(const Object& target) const {
        for (uint32_t slot : _active) {
            const Record& r = _records[slot];
            if (r.state == State::Live && r.parent == kNoParent &&
                (r.target == &target || r.targetOwner == &target))
                return true;
        }
        return false;
    }

    void KillAll(bool complete) {
        // A copy, since each Kill may compact the running list.
        const std::vector<uint32_t> slots = _active;
        for (uint32_t slot : slots)
            if (_records[slot].state == State::Live && _records[slot].parent == kNoParent)
                Kill(slot, complete);
    }

    uint64_t MadeCount() const { return _made; }
    int ActiveCount() const {
        int n = 0;
        for (uint32_t slot : _active)
            if (_records[slot].state == State::Live && _records[slot].parent == kNoParent) ++n;
        return n;
    }

    // A sequence takes the child off the running list and places it at `at`.
    bool Adopt(uint32_t sequenceSlot, uint32_t childSlot, float at) {
        Record& child = _records[childSlot];
        if (childSlot == sequenceSlot || child.parent != kNoParent || child.started) {
            Log::Warning("Sequence: a tween can join one sequence, before it has started");
            return false;
        }
        child.parent = sequenceSlot;
        _dirty = true;
        // A sequence needs a finite length, so an endless child plays once.
        if (child.loops < 0) child.loops = 1;
        Record& seq = _records[sequenceSlot];
        // Grows and never shrinks: a 2 second child with a 0.5 delay placed at 1 makes the
        // sequence at least 3.5 long.
        seq.duration = std::max(seq.duration, at + child.delay + child.Total());
        Place(seq, {at, childSlot, {}});
        return true;
    }

    static void Place(Record& seq, Entry entry) {
        // Inserts after entries of the same time, so equal times run in the order they were added.
        auto it = std::upper_bound(seq.entries.begin(), seq.entries.end(), entry.at,
                                   [](float at, const Entry& e) { return at < e.at; });
        seq.entries.insert(it, std::move(entry));
    }

    Record& At(uint32_t slot) { return _records[slot]; }

private:
    std::deque<Record> _records;  // stable: callbacks may add tweens while a record is in use
    std::vector<uint32_t> _active;
    std::vector<uint32_t> _free;
    uint64_t _made = 0;
    std::vector<Tween> _matches;
    std::weak_ptr<void> _engineToken;
    bool _dirty = false;  // a record was killed or adopted: the running list needs compacting
    int _busy = 0;        // inside an update or a kill: records are freed when it drops to 0

    // Registers the stage with the running engine; an engine that went away took its tweens.
    void EnsureRegistered() {
        // The stage's function holds the one strong reference to the token. When the engine drops
        // its stages the token expires, and the next access resets the pool and registers again.
        if (!_engineToken.expired()) return;
        Reset();
        auto token = std::make_shared<int>(0);
        _engineToken = token;
        Engine::Current().AddStage(FrameStage::Tweens, [this, token] {
            // Scaled tweens first; the unscaled pass runs only if the first one met such a tween.
            if (Update(false)) Update(true);
        });
    }

    void Reset() {
        for (size_t i = 0; i < _records.size(); ++i)
            if (_records[i].state != State::Free) Release(static_cast<uint32_t>(i));
        _active.clear();
    }

    // A target destroyed: gone without callbacks.
    void Quiet(uint32_t slot) {
        Record& r = _records[slot];
        r.state = State::Killed;
        _dirty = true;
        for (const Entry& e : r.entries)
            if (e.child != kNoParent) _records[e.child].state = State::Killed;
    }

    // Slides the kept slots forward in place, in their old order. Records that have joined a
    // sequence leave the running list here as well, which is why Adopt marks the list dirty.
    void ReleaseKilled() {
        if (!_dirty) return;
        _dirty = false;
        size_t out = 0;
        for (uint32_t slot : _active) {
            Record& r = _records[slot];
            if (r.state == State::Killed) {
                ReleaseTree(slot);
                continue;
            }
            if (r.state == State::Live && r.parent == kNoParent) _active[out++] = slot;
        }
        _active.resize(out);
    }

    // Frees a sequence together with its children, nested sequences included, since those are no
    // longer found through the running list.
    void ReleaseTree(uint32_t slot) {
        // Entries are moved out first: releasing a child must not touch the vector in use.
        std::vector<Entry> entries = std::move(_records[slot].entries);
        for (const Entry& e : entries)
            if (e.child != kNoParent) ReleaseTree(e.child);
        Release(slot);
    }

    void Release(uint32_t slot) {
        Record& r = _records[slot];
        const uint32_t generation = r.generation + 1;
        // Drops the plug, the callbacks and whatever they captured.
        r = Record{};
        r.generation = generation == 0 ? 1 : generation;
        _free.push_back(slot);
    }

    // Keeps the position of an endless tween small so float steps stay exact.
    static void Wrap(Record& r) {
        if (r.duration <= 0) return;
        // A yoyo repeats after two loops, so cutting by that period keeps its direction: duration
        // 1.5 has period 3, and t = 193 becomes 1.
        const float period = r.duration * (r.loopType == LoopType::Yoyo ? 2.0f : 1.0f);
        const float t = r.position - r.delay;
        if (t < period * 64) return;
        r.position = r.delay + std::fmod(t, period);
    }

    float Eased(const Record& r, float p) const {
        if (r.curve) {
            const auto& keys = r.curve->Keys();
            if (keys.empty()) return p;
            const float t0 = keys.front().time, t1 = keys.back().time;
            // Progress is stretched over the curve's own time range: with keys from 0 to 2,
            // progress 0.25 reads the curve at 0.5. A curve takes precedence over the ease, and
            // one without keys is linear.
            return r.curve->Evaluate(t0 + (t1 - t0) * p);
        }
        return Easing::Evaluate(r.ease, p);
    }

    // Loop index and progress within it at time t (delay excluded).
    void LoopAt(const Record& r, float t, bool atEnd, int& loop, float& local) const {
        if (r.duration <= 0) {
            loop = std::max(0, r.loops - 1);
            local = 0;
            return;
        }
        if (atEnd) {
            loop = r.loops - 1;
            local = r.duration;
            return;
        }
        loop = static_cast<int>(std::floor(t / r.duration));
        local = t - static_cast<float>(loop) * r.duration;
    }

    void Render(Record& r, float t, bool atEnd) {
        if (r.kind != Kind::Plug || !r.plug) return;
        int loop;
        float local;
        LoopAt(r, t, atEnd, loop, local);
        float p = r.duration > 0 ? local / r.duration : 1.0f;
        // Mirrored before easing, so the way back retraces the same values as the way out.
        if (r.loopType == LoopType::Yoyo && (loop % 2) == 1) p = 1 - p;
        r.plug->Apply(Eased(r, p), r.snapping);
    }

    // Crosses loop boundaries one at a time so every child sees the end of a loop before the
    // next one starts.
    void MoveSequence(Record& r, float a, float b, bool forward) {
        if (r.duration <= 0) {
            // With no length, one call marked as entering still runs the callbacks and children
            // placed at 0.
            if (forward) MoveSequenceLoop(r, 0, 0, 0, true);
            return;
        }
        const float total = r.Total();
        if (!forward) {
            int loop;
            float local;
            LoopAt(r, b, b >= total, loop, local);
            float la = a - static_cast<float>(loop) * r.duration;
            // Going back, the children are placed within the loop that holds the new time; loops
            // in between are not replayed.
            MoveSequenceLoop(r, loop, std::clamp(la, 0.0f, r.duration), local, false);
            return;
        }
        int loop = static_cast<int>(std::floor(a / r.duration));
        // A start exactly at the end would otherwise name a loop past the last.
        if (r.loops >= 0) loop = std::min(loop, r.loops - 1);
        while (r.state == State::Live) {
            const float loopStart = static_cast<float>(loop) * r.duration;
            const float loopEnd = loopStart + r.duration;
            const float la = std::max(0.0f, a - loopStart);
            const float lb = std::min(b, loopEnd) - loopStart;
            // Duration 2, from 1.5 to 4.5: loop 0 moves 1.5 to 2, loop 1 moves 0 to 2, loop 2
            // moves 0 to 0.5. A step that stops exactly on a boundary leaves the next loop to the
            // next step, which enters it at 0.
            MoveSequenceLoop(r, loop, la, lb, la <= 0);
            if (b <= loopEnd || (r.loops >= 0 && loop >= r.loops - 1)) break;
            ++loop;
            a = loopEnd;
        }
    }

    void MoveSequenceLoop(Record& r, int loop, float la, float lb, bool entering) {
        const bool mirrored = r.loopType == LoopType::Yoyo && (loop % 2) == 1;
        // An odd yoyo loop runs the time backwards, so lb falls below la and the entries are
        // walked in reverse.
        if (mirrored) {
            la = r.duration - la;
            lb = r.duration - lb;
        }
        if (r.ease != Ease::Linear && r.duration > 0) {
            la = r.duration * Eased(r, la / r.duration);
            lb = r.duration * Eased(r, lb / r.duration);
        }
        if (entering && loop > 0 && r.loopType == LoopType::Restart) Rewind(r);
        const bool forward = lb >= la;
        const size_t n = r.entries.size();
        for (size_t k = 0; k < n; ++k) {
            if (r.state != State::Live) return;  // a callback ended the sequence
            // Going forward, an earlier child reaches its end before a later one reads its start
            // value, so moves appended one after another join up even when one step crosses both.
            // Going back reverses this.
            const size_t i = forward ? k : n - 1 - k;
            const Entry& e = r.entries[i];
            if (e.child == kNoParent) {
                // The start of a step is left out and its end included, so steps meeting at a
                // callback's time do not both run it: for one at 1, the step 0.9 to 1 fires and 1
                // to 1.1 does not. On entering a loop the start counts too, or a callback at 0
                // would be missed.
                const bool passed = forward && (e.at > la || (entering && e.at == la)) && e.at <= lb;
                if (passed) {
                    // A copy, because the callback may add entries to this sequence and so move
                    // the vector that holds it.
                    auto callback = e.callback;
                    callback();
                }
                continue;
            }
            Record& child = _records[e.child];
            if (child.TargetGone()) continue;
            const float childEnd = e.at + child.delay + child.Total();
            const float lo = std::min(la, lb), hi = std::max(la, lb);
            // Children the step does not touch are left alone. Touching at an edge counts, so one
            // that ends exactly here is still placed.
            if (hi < e.at || lo > childEnd) continue;
            // Held within the child's own timeline, so a large step lands on its end: a child at 1
            // lasting 2, stepped from 0.5 to 3.5, goes to 2.
            Goto(e.child, std::clamp(lb - e.at, 0.0f, childEnd - e.at));
        }
    }

    // A restart loop sets its children back to their start, last first.
    void Rewind(Record& r) {
        // When several children drive the same value, the earliest is restored last and its start
        // value stands.
        for (size_t k = r.entries.size(); k-- > 0;) {
            const Entry& e = r.entries[k];
            if (e.child == kNoParent) continue;
            Record& child = _records[e.child];
            if (!child.started || child.TargetGone()) continue;
            Goto(e.child, 0);
            // Goto returns early for a child with a delay or one already at 0, before it would
            // clear this flag, and the child could not complete in the new loop.
            child.completed = false;
        }
    }
};

// ---- Tween ---------------------------------------------------------------------------------

namespace {

template <typename T>
Tween MakeValueTween(std::function<T()> getter, std::function<void(T)> setter, T end, float duration) {
    return Tween::Drive(std::make_unique<ValuePlug<T>>(std::move(getter), std::move(setter), end), duration);
}

}  // namespace

Tween Tween::To(std::function<float()> g, std::function<void(float)> s, float end, float duration) {
    return MakeValueTween<float>(std::move(g), std::move(s), end, duration);
}
Tween Tween::To(std::function<int()> g, std::function<void(int)> s, int end, float duration) {
    return MakeValueTween<int>(std::move(g), std::move(s), end, duration);
}
Tween Tween::To(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float duration) {
    return MakeValueTween<Vector2>(std::move(g), std::move(s), end, duration);
}
Tween Tween::To(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float duration) {
    return MakeValueTween<Vector3>(std::move(g), std::move(s), end, duration);
}
Tween Tween::To(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration) {
    return MakeValueTween<Color>(std::move(g), std::move(s), end, duration);
}

Tween Tween::Drive(std::unique_ptr<TweenPlug> plug, float duration, const Object* target) {
    TweenWorld& w = TweenWorld::Get();
    Tween h = w.Create(Kind::Plug, duration, std::move(plug));
    if (target) w.SetTarget(*w.Find(h), *target);
    return h;
}

Tween Tween::DelayedCall(float seconds, std::function<void()> callback, bool ignoreTimeScale) {
    TweenWorld& w = TweenWorld::Get();
    // The wait is the duration, not a delay, and the action is the completion. So killing the call
    // with complete set runs the action at once.
    Tween h = w.Create(Kind::Callback, seconds, nullptr);
    Record* r = w.Find(h);
    r->onComplete = std::move(callback);
    r->ignoreTimeScale = ignoreTimeScale;
    return h;
}

Sequence Tween::NewSequence() {
    TweenWorld& w = TweenWorld::Get();
    // Starts with length 0 and grows as entries are added.
    Tween h = w.Create(Kind::Sequence, 0, nullptr);
    Sequence s;
    s._slot = h._slot;
    s._generation = h._generation;
    return s;
}

int Tween::Kill(const Object& target, bool complete) {
    TweenWorld& w = TweenWorld::Get();
    return w.ForTarget(target, [&](uint32_t slot) { w.Kill(slot, complete); });
}

int Tween::Complete(const Object& target) { return Kill(target, true); }

bool Tween::IsTweening(const Object& target) { return TweenWorld::Get().HasTarget(target); }

void Tween::KillAll(bool complete) { TweenWorld::Get().KillAll(complete); }

int Tween::ActiveCount() { return TweenWorld::Get().ActiveCount(); }
uint64_t Tween::MadeCount() { return TweenWorld::Get().MadeCount(); }

namespace {
// The common path of the setters: a handle that no longer matches is ignored without a message,
// and the same handle comes back for chaining.
template <typename F>
Tween& Edit(Tween& self, F&& edit) {
    if (Record* r = TweenWorld::Get().Find(self)) edit(*r);
    return self;
}
}  // namespace

Tween& Tween::SetEase(Ease ease) {
    return Edit(*this, [&](Record& r) {
        r.ease = ease;
        // Eased prefers a curve, so one set earlier has to go for the named ease to take effect.
        r.curve.reset();
    });
}
Tween& Tween::SetEase(AnimationCurve curve) {
    return Edit(*this,
                [&](Record& r) { r.curve = std::make_shared<const AnimationCurve>(std::move(curve)); });
}
Tween& Tween::SetDelay(float seconds) {
    return Edit(*this, [&](Record& r) {
        // After the start, a new delay would shift the timeline under the current position, so it
        // is ignored.
        if (!r.started) r.delay = std::max(0.0f, seconds);
    });
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    return Edit(*this, [&](Record& r) {
        // Negative counts mean endless and are stored as -1, but a tween already in a sequence
        // gets one loop instead. A count of 0 becomes 1.
        r.loops = loops < 0 ? (r.parent != kNoParent ? 1 : -1) : std::max(1, loops);
        r.loopType = type;
    });
}
Tween& Tween::SetIgnoreTimeScale(bool ignore) {
    return Edit(*this, [&](Record& r) { r.ignoreTimeScale = ignore; });
}
Tween& Tween::SetSpeed(float factor) {
    // A factor of 0 holds the tween where it is without ending it, because Update skips steps that
    // are not positive.
    return Edit(*this, [&](Record& r) { r.speed = std::max(0.0f, factor); });
}
Tween& Tween::SetSnapping(bool snap) {
    return Edit(*this, [&](Record& r) { r.snapping = snap; });
}
Tween& Tween::SetTarget(const Object& target) {
    return Edit(*this, [&](Record& r) { TweenWorld::Get().SetTarget(r, target); });
}
Tween& Tween::OnStart(std::function<void()> cb) {
    return Edit(*this, [&](Record& r) { r.onStart = std::move(cb); });
}
Tween& Tween::OnUpdate(std::function<void()> cb) {
    return Edit(*this, [&](Record& r) { r.onUpdate = std::move(cb); });
}
Tween& Tween::OnComplete(std::function<void()> cb) {
    return Edit(*this, [&](Record& r) {
        // A delayed call's action is its completion; a second one runs after it.
        if (r.kind == Kind::Callback && r.onComplete) {
            r.onComplete = [first = std::move(r.onComplete), second = std::move(cb)] {
                first();
                if (second) second();
            };
        } else {
            r.onComplete = std::move(cb);
        }
    });
}
Tween& Tween::OnKill(std::function<void()> cb) {
    return Edit(*this, [&](Record& r) { r.onKill = std::move(cb); });
}

void Tween::Kill(bool complete) {
    TweenWorld& w = TweenWorld::Get();
    Record* r = w.Find(*this);
    if (!r) return;
    // Ending a child alone would take a piece out of its sequence's timeline, so the call only
    // logs a warning.
    if (r->parent != kNoParent) {
        Log::Warning("Tween: a tween inside a sequence ends with its sequence");
        return;
    }
    w.Kill(_slot, complete);
}

bool Tween::IsActive() const { return TweenWorld::Get().Find(*this) != nullptr; }

float Tween::Duration(bool includeLoops) const {
    const Record* r = TweenWorld::Get().Find(*this);
    if (!r) return 0;
    // Infinite for an endless tween when loops are included. The delay is not part of either
    // value.
    return includeLoops ? r->Total() : r->duration;
}

float Tween::Elapsed() const {
    const Record* r = TweenWorld::Get().Find(*this);
    return r ? std::max(0.0f, r->position - r->delay) : 0;
}

int Tween::CompletedLoops() const {
    const Record* r = TweenWorld::Get().Find(*this);
    return r ? r->completedLoops : 0;
}

// ---- Sequence ------------------------------------------------------------------------------

Sequence& Sequence::Append(Tween tween) {
    TweenWorld& w = TweenWorld::Get();
    Record* seq = w.Find(*this);
    if (!seq || !w.Find(tween)) return *this;
    // Read before Adopt, which lengthens the sequence. The place for Join moves only if the tween
    // was accepted.
    const float at = seq->duration;
    if (w.Adopt(_slot, TweenWorld::SlotOf(tween), at)) seq->lastAppendedAt = at;
    return *this;
}

Sequence& Sequence::Join(Tween tween) {
    TweenWorld& w = TweenWorld::Get();
    Record* seq = w.Find(*this);
    if (!seq || !w.Find(tween)) return *this;
    // Starts together with the last appended tween: after appending 2 seconds and then 1, a joined
    // tween of 3 starts at 2 and lengthens the sequence to 5. Intervals and inserted tweens do not
    // move this place.
    w.Adopt(_slot, TweenWorld::SlotOf(tween), seq->lastAppendedAt);
    return *this;
}

Sequence& Sequence::Insert(float at, Tween tween) {
    TweenWorld& w = TweenWorld::Get();
    if (!w.Find(*this) || !w.Find(tween)) return *this;
    w.Adopt(_slot, TweenWorld::SlotOf(tween), std::max(0.0f, at));
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    // A gap is just added length with no entry, so the next append starts after it.
    if (Record* seq = TweenWorld::Get().Find(*this)) seq->duration += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (Record* seq = TweenWorld::Get().Find(*this))
        TweenWorld::Place(*seq, {seq->duration, kNoParent, std::move(callback)});
    return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> callback) {
    if (Record* seq = TweenWorld::Get().Find(*this)) {
        // A callback past the end lengthens the sequence, as otherwise the time would never reach
        // it.
        seq->duration = std::max(seq->duration, at);
        TweenWorld::Place(*seq, {std::max(0.0f, at), kNoParent, std::move(callback)});
    }
    return *this;
}

// ---- Transform shortcuts -------------------------------------------------------------------

namespace {
Tween TransformTween(Transform& t, TransformPlug::Mode mode, Vector3 end, float duration) {
    // The transform is passed as the target too, which lets DOKill find the tween and lets updates
    // drop it once the transform is destroyed.
    return Tween::Drive(std::make_unique<TransformPlug>(t, mode, end), duration, &t);
}
}  // namespace

Tween Transform::DOMove(const Vector3& end, float duration) {
    return TransformTween(*this, TransformPlug::Mode::Position, end, duration);
}
Tween Transform::DOLocalMove(const Vector3& end, float duration) {
    return TransformTween(*this, TransformPlug::Mode::LocalPosition, end, duration);
}
Tween Transform::DOLocalMoveX(float end, float duration) {
    // Only x of the end is read in this mode.
    return TransformTween(*this, TransformPlug::Mode::LocalX, {end, 0, 0}, duration);
}
Tween Transform::DOJump(const Vector3& end, float jumpPower, int numJumps, float duration) {
    auto plug = std::make_unique<TransformPlug>(*this, TransformPlug::Mode::Jump, end);
    plug->jumpPower = jumpPower;
    // At least one jump; with 0 the arc would vanish and the move would be a straight line.
    plug->jumps = std::max(1, numJumps);
    return Tween::Drive(std::move(plug), duration, this);
}
Tween Transform::DORotate(const Vector3& endEulerDegrees, float duration) {
    return TransformTween(*this, TransformPlug::Mode::Rotation, endEulerDegrees, duration);
}
Tween Transform::DOLocalRotate(const Vector3& endEulerDegrees, float duration) {
    return TransformTween(*this, TransformPlug::Mode::LocalRotation, endEulerDegrees, duration);
}
Tween Transform::DOLookAt(const Vector3& worldPosition, float duration, const Vector3& up) {
    auto plug = std::make_unique<TransformPlug>(*this, TransformPlug::Mode::LookAt, worldPosition);
    plug->up = up;
    return Tween::Drive(std::move(plug), duration, this);
}
Tween Transform::DOScale(float end, float duration) { return DOScale(Vector3{end, end, end}, duration); }
Tween Transform::DOScale(const Vector3& end, float duration) {
    return TransformTween(*this, TransformPlug::Mode::Scale, end, duration);
}
int Transform::DOKill(bool complete) { return Tween::Kill(*this, complete); }
int Transform::DOComplete() { return Tween::Complete(*this); }
