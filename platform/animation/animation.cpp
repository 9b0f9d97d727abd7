/*
 * Plays animation clips on scene objects, either through a state machine with parameters and root
 * motion or as single named clips. Enabled players sit in a shared registry, and the first one
 * enabled adds a stage to the current engine that advances the animators and then the legacy
 * players each frame. An animator's step takes at most one transition, moves its time, samples the
 * pose and then passes on or applies the root motion. Players may come and go during a pass, so
 * leaving only blanks a slot, which is swept out afterwards.
 */
#include "platform/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

// Every enabled player, advanced once per frame in the animation stage of the current engine.
struct Players {
    std::vector<Animator*> animators;
    std::vector<LegacyAnimation*> legacy;
    bool registered = false;
};
Players& Registry() {
    static Players players;
    return players;
}

// Clears the registered flag along with the lists, so the next engine gets a stage of its own.
void ForgetEngine() { Registry() = {}; }

// Goes by index and rereads the size because a clip or receiver may enable another player
// meanwhile: the list can then grow and move in memory, which would break iterators. A player
// added this way is advanced in the same pass.
template <typename T>
void RunAll(std::vector<T*>& list, float dt) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]) list[i]->Advance(dt);
    std::erase(list, nullptr);
}

void EnsureStage() {
    Players& p = Registry();
    if (p.registered) return;
    p.registered = true;
    Engine& engine = Engine::Current();
    engine.AddStage(FrameStage::Animation, [] {
        const float dt = Time::DeltaTime();
        RunAll(Registry().animators, dt);
        RunAll(Registry().legacy, dt);
    });
    engine.Destroying.Subscribe(&ForgetEngine);
}

// Blanks the slot instead of erasing it. If B in [A, B, C] disables A during its own step, C stays
// at index 2 and still gets its turn; erasing would shift C to index 1 and the pass would skip it.
template <typename T>
void Remove(std::vector<T*>& list, T* item) {
    std::replace(list.begin(), list.end(), item, static_cast<T*>(nullptr));
}

// At time 5 a looping clip of length 2 is at 1, and one that does not loop is held at 2. The
// length check also keeps fmod from dividing by zero.
float ClipTime(const AnimationClip& clip, float time) {
    if (clip.length <= 0) return 0;
    return clip.loop ? std::fmod(time, clip.length) : std::min(time, clip.length);
}

// The callers return a reference, so the empty name needs an object that outlives the call.
const std::string& EmptyName() {
    static const std::string empty;
    return empty;
}

}  // namespace

const AnimatorState* AnimatorController::FindState(std::string_view stateName) const {
    for (const auto& s : states)
        if (s.name == stateName) return &s;
    return nullptr;
}

int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a
    // The bytes are read as unsigned so that those above 127 are not sign-extended, and the
    // unsigned product wraps by definition. The final int may be negative.
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return static_cast<int>(h);
}

Animator::Animator(const Definition& d) : _applyRootMotion(d.applyRootMotion) { SetController(d.controller); }

void Animator::OnEnable() {
    EnsureStage();
    Registry().animators.push_back(this);
}

void Animator::OnDisable() { Remove(Registry().animators, this); }

bool Animator::Defines(int hash) const {
    if (!_controller) return false;
    return std::any_of(_controller->parameters.begin(), _controller->parameters.end(),
                       [hash](const AnimatorParameter& p) { return StringToHash(p.name) == hash; });
}

void Animator::SetInteger(int hash, int value) {
    if (!Defines(hash)) Log::Warning("Animator: parameter " + std::to_string(hash) + " does not exist");
    _ints[hash] = value;
}

// A value set on this animator wins, then the controller's default, then 0.
int Animator::GetInteger(int hash) const {
    if (auto it = _ints.find(hash); it != _ints.end()) return it->second;
    if (_controller)
        for (const auto& p : _controller->parameters)
            if (StringToHash(p.name) == hash) return p.defaultValue;
    return 0;
}

void Animator::SetTrigger(int hash) {
    if (!Defines(hash)) Log::Warning("Animator: parameter " + std::to_string(hash) + " does not exist");
    _triggers[hash] = true;
}

void Animator::ResetTrigger(int hash) { _triggers[hash] = false; }

bool Animator::GetTrigger(int hash) const {
    auto it = _triggers.find(hash);
    return it != _triggers.end() && it->second;
}

void Animator::SetController(ControllerPtr controller) {
    if (controller == _controller) return;
    _controller = std::move(controller);
    // The state pointer aims into the controller's own list, which _controller keeps alive.
    // Without a controller or states it is null, and Advance then does nothing.
    Enter(_controller && !_controller->states.empty() ? &_controller->states.front() : nullptr);
}

const std::string& Animator::CurrentState() const { return _state ? _state->name : EmptyName(); }

void Animator::Enter(const AnimatorState* state) {
    _state = state;
    _time = 0;
}

// Needs a current state; Advance checks that before calling.
bool Animator::Holds(const AnimatorTransition& t) const {
    // With no source named, any state but the target qualifies; otherwise the transition would
    // restart its own target on every step while its conditions held. A named source may equal the
    // target.
    if (!t.from.empty() ? t.from != _state->name : t.to == _state->name) return false;
    // The time is compared unwrapped, so a looping clip also counts as played through after its
    // first pass. A state without a clip never gets there.
    if (t.atEnd && (!_state->clip || _time < _state->clip->length)) return false;
    for (const auto& c : t.conditions) {
        const int hash = StringToHash(c.parameter);
        const int v = GetInteger(hash);
        const bool ok = c.kind == AnimatorCondition::Kind::Trigger     ? GetTrigger(hash)
                        : c.kind == AnimatorCondition::Kind::Equals    ? v == c.value
                        : c.kind == AnimatorCondition::Kind::NotEquals ? v != c.value
                        : c.kind == AnimatorCondition::Kind::Greater   ? v > c.value
                                                                       : v < c.value;
        if (!ok) return false;
    }
    return true;
}

void Animator::Advance(float seconds) {
    // Cleared first, so a step without a state or clip reports no motion instead of the last
    // step's.
    _deltaPosition = Vectors::Zero;
    _deltaRotation = Quaternions::Identity;
    if (!_state) return;
    for (const auto& t : _controller->transitions) {
        if (!Holds(t)) continue;
        const AnimatorState* next = _controller->FindState(t.to);
        if (!next) {
            Log::Error("Animator: controller '" + _controller->name + "' has no state '" + t.to + "'");
            continue;
        }
        // Only the transition taken uses up its triggers. One that fails a condition or names a
        // missing state leaves them set for the others.
        for (const auto& c : t.conditions)
            if (c.kind == AnimatorCondition::Kind::Trigger) ResetTrigger(StringToHash(c.parameter));
        Enter(next);
        break;
    }
    const AnimationClip* clip = _state->clip.get();
    if (!clip) return;
    const float from = ClipTime(*clip, _time);
    _time += seconds;
    const float to = ClipTime(*clip, _time);
    if (clip->sample) clip->sample(transform(), to);
    RootMotion(from, to, clip->loop && to < from);
}

// On a wrap the motion is added up in two pieces. With length 1, going from 0.9 to 0.1 gives the
// stretch 0.9 to 1 plus 0 to 0.1; a plain difference would throw the figure back by most of the
// clip.
void Animator::RootMotion(float from, float to, bool wrapped) {
    const AnimationClip& clip = *_state->clip;
    Vector3 local{0, 0, 0};
    Quaternion turn{1, 0, 0, 0};
    if (clip.rootPosition) {
        local = wrapped ? (clip.rootPosition(clip.length) - clip.rootPosition(from)) +
                              (clip.rootPosition(to) - clip.rootPosition(0))
                        : clip.rootPosition(to) - clip.rootPosition(from);
    }
    if (clip.rootRotation) {
        // The turn that leads from the rotation at a to the one at b: the rotation at a times the
        // result gives b.
        auto between = [&](float a, float b) {
            return glm::inverse(clip.rootRotation(a)) * clip.rootRotation(b);
        };
        turn = wrapped ? between(from, clip.length) * between(0, to) : between(from, to);
    }
    _deltaPosition = transform().Rotation() * local;
    _deltaRotation = turn;
    // The receiver is on this object: a 3D object's components change only with the scene.
    const uint64_t structure =
        transform().PlacesUi() ? Engine::StructureVersion() : Engine::SceneStructureVersion();
    if (structure != _receiverFor) {
        // Noted even when the search finds nothing, so an object without a receiver is not
        // searched again on every step.
        _receiverFor = structure;
        _receiver = nullptr;
        for (const auto& c : gameObject().Components())
            if ((_receiver = dynamic_cast<RootMotionReceiver*>(c.get()))) break;
    }
    // A receiver comes before the applyRootMotion setting: it is called even when that is off, and
    // the animator then leaves the transform alone.
    if (_receiver) {
        _receiver->OnAnimatorMove(*this);
        return;
    }
    if (!_applyRootMotion) return;
    transform().SetPosition(transform().Position() + _deltaPosition);
    // The turn is relative to the current rotation, so it is multiplied on the right.
    transform().SetRotation(transform().Rotation() * _deltaRotation);
}

// ---- Legacy clips ---------------------------------------------------------------------------

void LegacyAnimation::AddClip(ClipPtr clip) { _clips.push_back(std::move(clip)); }

bool LegacyAnimation::Play(std::string_view name) {
    for (const auto& c : _clips)
        if (c->name == name) {
            // A plain pointer is enough: _clips shares ownership of the clip and never drops one.
            // Playing the current clip again restarts it, while an unknown name leaves it running.
            _playing = c.get();
            _time = 0;
            // Poses the object at once, without waiting for the next animation stage.
            if (_playing->sample) _playing->sample(transform(), 0);
            return true;
        }
    Log::Warning("LegacyAnimation: no clip '" + std::string(name) + "' on '" + gameObject().Name() + "'");
    return false;
}

// The object keeps the pose it was last given.
void LegacyAnimation::Stop() { _playing = nullptr; }

const std::string& LegacyAnimation::PlayingClip() const { return _playing ? _playing->name : EmptyName(); }

void LegacyAnimation::Advance(float seconds) {
    if (!_playing) return;
    _time += seconds;
    // Sampled before the end check, so the last pose is reached exactly: with length 0.5 and time
    // 0.6 the clip is posed at 0.5 and then ends.
    if (_playing->sample) _playing->sample(transform(), ClipTime(*_playing, _time));
    if (!_playing->loop && _time >= _playing->length) _playing = nullptr;
}

void LegacyAnimation::OnEnable() {
    EnsureStage();
    Registry().legacy.push_back(this);
}

// The clip and its time are kept, so playback continues from there when the component is enabled
// again.
void LegacyAnimation::OnDisable() { Remove(Registry().legacy, this); }
