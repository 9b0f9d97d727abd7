/*
 * Runs a scene of game objects: creates and activates them, delivers their moments and tears them
 * down. RefreshTree turns a change of activity into Activate or Deactivate, which lead to
 * EnableComponent and DisableComponent. A newly enabled behaviour waits in the start queue, gets
 * Start in RunStarts, then joins the per-frame list that RunFrame walks. Destroy queues an object
 * for ProcessDestroys, while DestroyImmediate and LoadScene free it at once. Moments can call back
 * into the engine, so state flags are set before a moment runs, and slots in the frame and
 * component lists are blanked instead of erased.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/device/app.h"

namespace {
// Owns the engine that Current makes on demand; an engine constructed by its user is never stored
// here, which is how the constructor tells the two apart.
std::unique_ptr<Engine>& DefaultEngine() {
    static std::unique_ptr<Engine> engine;
    return engine;
}
}  // namespace

// ---- Construction ------------------------------------------------------------------------

Engine::Engine(EngineDefinition definition) {
    // An engine made on demand gives way to an explicit one: reset runs its destructor, which
    // clears s_current before this engine takes over. An explicit engine is not replaced, so a
    // second one throws.
    if (s_current) {
        if (DefaultEngine().get() != s_current) throw std::logic_error("an engine is already running");
        DefaultEngine().reset();
    }
    _clock = std::move(definition.clock);
    if (!_clock) {
        auto manual = std::make_shared<ManualClock>();
        // Set only when the engine makes its own clock, so Step throws for an engine that was
        // given one. The raw pointer stays valid because _clock shares ownership.
        _manualClock = manual.get();
        _clock = std::move(manual);
    }
    // The starting reading is the baseline, so the first Frame counts only time since
    // construction, wherever the clock's zero lies.
    _lastClock = _clock->Now();
    _routines = std::make_unique<RoutineScheduler>();
    // Time keeps its state in statics, which outlive an engine; without this reset a new engine
    // would carry on with the last one's settings and frame count.
    Time::s_settings = {};
    Time::s_state = {};
    Time::s_frame = {};
    Time::s_frameCount = 0;
    Time::s_inFixedStep = false;
    s_current = this;
    Application::SetQuitHandler([this] { Quit(); });
}

Engine::~Engine() {
    // Everything is disabled and destroyed, as at the end of a scene.
    for (size_t i = _objects.size(); i-- > 0;) {
        // One call can remove several objects, since a root takes its children along, so the index
        // may now lie past the end.
        if (i >= _objects.size()) continue;
        GameObject& go = *_objects[i];
        if (!go.transform().Parent()) DestroyObjectNow(go);
    }
    _routines->StopAll();
    _objects.clear();
    // Raised while s_current still points here, so a listener that calls Engine::Current gets this
    // engine and does not cause a new one to be made.
    if (Destroying.HasListeners()) Destroying.Raise();
    if (s_current == this) {
        s_current = nullptr;
        Application::SetQuitHandler({});
    }
}

Engine& Engine::Current() {
    // The constructor sets s_current itself, so the dereference below is valid once make_unique
    // returns.
    if (!s_current) DefaultEngine() = std::make_unique<Engine>();
    return *s_current;
}

// ---- Frame loop --------------------------------------------------------------------------

void Engine::Frame() {
    const double now = _clock->Now();
    const double elapsed = now - _lastClock;
    _lastClock = now;
    RunFrame(elapsed);
}

void Engine::Step(double seconds) {
    if (!_manualClock) throw std::logic_error("Engine::Step needs the manual clock");
    _manualClock->Advance(seconds);
    Frame();
}

void Engine::RunFrames(int frames, double frameSeconds) {
    for (int i = 0; i < frames; ++i) Step(frameSeconds);
}

void Engine::RunFor(double seconds, double frameSeconds) {
    // The small tolerance absorbs rounding in the summed frame times. If four frames of 0.25 end a
    // hair short of 1 second, no fifth frame is run.
    const double end = Time::RealtimeSinceStartup() + seconds - 1e-9;
    while (Time::RealtimeSinceStartup() < end) Step(frameSeconds);
}

// The condition is tested before each frame and once more after the last, so one that already
// holds runs no frame, and maxFrames of 0 still tests it once.
bool Engine::RunUntil(const std::function<bool()>& condition, int maxFrames, double frameSeconds) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        Step(frameSeconds);
    }
    return condition();
}

void Engine::RunFrame(double elapsedReal) {
    // Compacting is done here, before any pass over the list begins, because it moves behaviours
    // to other slots.
    CompactFrameList();
    Time::s_frame = AdvanceFrameTiming(Time::s_state, elapsedReal, Time::s_settings);
    ++Time::s_frameCount;

    for (int i = 0; i < Time::s_frame.fixedSteps; ++i) {
        Time::s_inFixedStep = true;
        ForEachInFrame([](Behaviour& b) { b.FixedUpdate(); });
        RunStage(FrameStage::Physics);
        _routines->ResumeFixedStep();
        Time::s_inFixedStep = false;
    }
    RunStage(FrameStage::Input);
    // Starting before the Update pass gives a behaviour its first Update in the same frame as its
    // Start. The fixed steps are already over, so its first FixedUpdate comes in a later frame at
    // the earliest.
    RunStarts();
    ForEachInFrame([](Behaviour& b) { b.Update(); });
    _routines->ResumeFrame();
    RunStage(FrameStage::Tweens);
    RunStage(FrameStage::Animation);
    ForEachInFrame([](Behaviour& b) { b.LateUpdate(); });
    RunStage(FrameStage::Render);
    _routines->ResumeEndOfFrame();
    // Until this point a behaviour passed to Destroy normally keeps its slot in the frame list, so
    // it can still get Update and LateUpdate in the frame that ends it.
    ProcessDestroys();
    if (FrameEnded.HasListeners()) FrameEnded.Raise();
}

// The size is read again on each pass: if the list grows from 3 to 4 during Update, the fourth
// behaviour gets Update in this same pass.
template <typename F>
void Engine::ForEachInFrame(F&& f) {
    // Index loop: moments may enable behaviours (appended) or disable them (left as holes).
    for (size_t i = 0; i < _frameList.size(); ++i)
        if (Behaviour* b = _frameList[i]) f(*b);
}

void Engine::RunStage(FrameStage stage) {
    for (size_t i = 0; i < _stages.size(); ++i)
        if (_stages[i].stage == stage) _stages[i].work();
}

void Engine::RunStarts() {
    // Behaviours enabled during these Starts wait for the next frame's turn.
    _starting.swap(_startQueue);
    for (auto& ptr : _starting) {
        Behaviour* b = ptr.Get();
        if (!b) continue;
        // Cleared before the checks, so a behaviour skipped here because it is disabled can be
        // queued again when it is next enabled.
        b->_startQueued = false;
        if (b->_started || !b->IsActiveAndEnabled() || b->IsDestroying()) continue;
        // Set before Start, so a behaviour that switches itself off and on inside Start goes
        // straight to the frame list instead of being queued for a second Start.
        b->_started = true;
        b->Start();
        if (b->_enabledCalled && b->IsActiveAndEnabled()) AddToFrame(*b);
    }
    // Must be empty before the next swap, which makes this vector the new start queue.
    _starting.clear();
}

// Closes the holes while keeping order: A, null, B becomes A in slot 0 and B in slot 1. The write
// position never passes the read position, so no unread entry is overwritten.
void Engine::CompactFrameList() {
    if (_frameListHoles == 0) return;
    size_t out = 0;
    for (Behaviour* b : _frameList) {
        if (!b) continue;
        b->_frameSlot = static_cast<int32_t>(out);
        _frameList[out++] = b;
    }
    _frameList.resize(out);
    _frameListHoles = 0;
}

// Ids begin at 1 and are not reused, so removing an id twice does nothing the second time.
size_t Engine::AddStage(FrameStage stage, std::function<void()> work) {
    _stages.push_back({_nextStageId, stage, std::move(work)});
    return _nextStageId++;
}

void Engine::RemoveStage(size_t id) {
    std::erase_if(_stages, [id](const StageWork& s) { return s.id == id; });
}

// ---- Application moments ------------------------------------------------------------------

void Engine::ForEachBehaviour(const std::function<void(Behaviour&)>& f) {
    // Targets are gathered first because a handler may add or destroy components and so change
    // _components. Each is checked again before its call, since an earlier handler may have
    // destroyed or disabled it.
    std::vector<ObjectPtr<Behaviour>> targets;
    for (Component* c : _components)
        if (auto* b = dynamic_cast<Behaviour*>(c); b && b->IsActiveAndEnabled()) targets.emplace_back(b);
    for (auto& t : targets)
        if (Behaviour* b = t.Get(); b && b->IsActiveAndEnabled()) f(*b);
}

void Engine::SetPaused(bool paused) {
    ForEachBehaviour([paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void Engine::SetFocused(bool focused) {
    ForEachBehaviour([focused](Behaviour& b) { b.OnApplicationFocus(focused); });
}

void Engine::Quit() {
    _quitRequested = true;
    if (_quitSent) return;
    // Set before the moment goes out, so a handler that calls Quit itself does not start a second
    // round.
    _quitSent = true;
    ForEachBehaviour([](Behaviour& b) { b.OnApplicationQuit(); });
}

// ---- Scenes ------------------------------------------------------------------------------

void Engine::LoadScene(const std::function<void()>& build) {
    // Roots are gathered first because destroying one edits _objects. A root that another root's
    // OnDestroy has already removed reads as null and is skipped.
    std::vector<ObjectPtr<GameObject>> roots;
    for (auto& go : _objects)
        if (!go->transform().Parent() && !go->_persistent) roots.emplace_back(go.get());
    for (auto& r : roots)
        if (GameObject* go = r.Get()) DestroyObjectNow(*go);
    if (build) build();
}

void Engine::DontDestroyOnLoad(GameObject& object) {
    // LoadScene looks at the persistent mark on roots only, so the mark has to go on the top of
    // the tree.
    Transform* root = &object.transform();
    while (root->Parent()) root = root->Parent();
    if (root != &object.transform())
        Log::Warning("DontDestroyOnLoad only works for root objects; marking the root of '" + object.Name() +
                     "'");
    root->gameObject()._persistent = true;
}

// ---- Object lifecycle --------------------------------------------------------------------

GameObject& Engine::NewObject(std::string name, std::unique_ptr<Transform> transform) {
    auto go = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject& ref = *go;
    // A running number, not a position in _objects; a component's _creationIndex, by contrast, is
    // its slot in _components.
    ref._creationIndex = _nextCreationIndex++;
    _objects.push_back(std::move(go));
    ref.SetTransform(transform ? std::move(transform) : std::make_unique<Transform>());
    return ref;
}

void Engine::Register(Component& component) {
    // Compacts only when holes are both numerous and more than half the list: 65 holes among 129
    // entries qualify, 65 among 130 do not. Survivors are renumbered because destruction finds a
    // component's slot through _creationIndex.
    if (_componentHoles > 64 && _componentHoles * 2 > _components.size()) {
        std::erase(_components, nullptr);
        for (size_t i = 0; i < _components.size(); ++i) _components[i]->_creationIndex = i;
        _componentHoles = 0;
    }
    component._creationIndex = _components.size();
    _components.push_back(&component);
    StructureChanged(component.transform());
}

void Engine::RefreshTree(GameObject& object) {
    Transform* parent = object.transform().Parent();
    const bool parentActive = parent ? parent->gameObject()._activeInHierarchy : true;
    // A root under construction counts as inactive, which keeps its children inactive too until
    // InstantiateRoot has finished building.
    const bool active = object._activeSelf && parentActive && !object._constructing && !object.IsDestroying();
    // No change here means the children's inherited state has not changed either, so the whole
    // subtree is skipped.
    if (active == object._activeInHierarchy) return;
    object._activeInHierarchy = active;
    StructureChanged(object.transform());
    if (active)
        Activate(object);
    else
        Deactivate(object);
    // Children follow, unless a moment above already changed this object's state again. They
    // are taken onto a kept stack first (the moments may reparent them), above those of the
    // calls this one runs inside.
    if (object._activeInHierarchy != active) return;
    const size_t base = _refreshStack.size();
    const std::vector<Transform*>& children = object.transform().Children();
    _refreshStack.insert(_refreshStack.end(), children.begin(), children.end());
    const size_t end = _refreshStack.size();
    // Nested calls push above end and shrink back to their own base, leaving this range intact.
    // With three children in slots 0 to 2, the first child's own children start at slot 3.
    // Indexing also survives a reallocation of the stack.
    for (size_t i = base; i < end; ++i) RefreshTree(_refreshStack[i]->gameObject());
    _refreshStack.resize(base);
}

// Each component gets Awake and then OnEnable before the next one's turn. Awake runs once in a
// component's life, even if its behaviour is switched off. The repeated checks stop the walk when
// a moment deactivates or destroys the object.
void Engine::Activate(GameObject& object) {
    ObjectPtr<GameObject> alive(object);
    for (size_t i = 0; i < object._components.size(); ++i) {
        if (!alive || !object._activeInHierarchy) return;
        Component& c = *object._components[i];
        if (c.IsDestroying()) continue;
        if (!c._awoken) {
            c._awoken = true;
            c.Awake();
        }
        if (alive && object._activeInHierarchy && c.Enabled() && !c._enabledCalled) EnableComponent(c);
    }
}

void Engine::Deactivate(GameObject& object) {
    ObjectPtr<GameObject> alive(object);
    for (size_t i = 0; i < object._components.size() && alive; ++i) {
        Component& c = *object._components[i];
        DisableComponent(c);
        // Called even for a component that was already disabled, since DisableComponent does not
        // stop routines itself.
        _routines->StopAllOf(&c);
    }
}

void Engine::EnableComponent(Component& component) {
    if (component._enabledCalled) return;
    component._enabledCalled = true;
    StructureChanged(component.transform());
    component.OnEnable();
    auto* b = dynamic_cast<Behaviour*>(&component);
    // OnEnable may have switched the behaviour off again, in which case it must join neither list.
    if (!b || !b->_enabledCalled) return;
    if (!b->_started) {
        // Enabling, disabling and enabling again before RunStarts leaves a single queue entry,
        // because disabling does not take the behaviour out of the queue.
        if (!b->_startQueued) {
            b->_startQueued = true;
            _startQueue.emplace_back(b);
        }
    } else {
        AddToFrame(*b);
    }
}

void Engine::DisableComponent(Component& component) {
    if (!component._enabledCalled) return;
    component._enabledCalled = false;
    StructureChanged(component.transform());
    if (auto* b = dynamic_cast<Behaviour*>(&component)) RemoveFromFrame(*b);
    component.OnDisable();
}

void Engine::AddToFrame(Behaviour& b) {
    if (b._frameSlot >= 0) return;
    b._frameSlot = static_cast<int32_t>(_frameList.size());
    _frameList.push_back(&b);
}

void Engine::RemoveFromFrame(Behaviour& b) {
    if (b._frameSlot < 0) return;
    // Blanked, not erased, because a pass may be under way and the other behaviours remember their
    // slots.
    _frameList[static_cast<size_t>(b._frameSlot)] = nullptr;
    b._frameSlot = -1;
    ++_frameListHoles;
}

// ---- Destruction -------------------------------------------------------------------------

namespace {
// Where an object sits in the scene: a game object's or a component's transform, else none.
const Transform* PlaceOf(const Object& object) {
    if (const auto* go = dynamic_cast<const GameObject*>(&object)) return &go->transform();
    if (const auto* c = dynamic_cast<const Component*>(&object)) return &c->transform();
    return nullptr;
}
}  // namespace

void Destroy(Object* object, float delaySeconds) {
    if (!object || object->IsDestroying()) return;
    Engine& engine = Engine::Current();
    if (dynamic_cast<Transform*>(object)) {
        Log::Error("Destroying the transform component is not permitted; destroy the game object instead");
        return;
    }
    // A delayed destroy leaves the object unmarked, so it lives on normally until its time comes
    // and may be queued again meanwhile.
    if (delaySeconds <= 0) {
        object->_destroying = true;
        if (const Transform* place = PlaceOf(*object))
            Engine::StructureChanged(*place);
        else
            Engine::StructureChanged();
    }
    // The entry holds the life block, not the object, so it can tell later whether the object has
    // already gone. A delay of 2 requested at time 10 falls due at 12.
    engine._pendingDestroys.push_back(
        {object->LifeBlock(), Time::TimeSinceStart() + std::max(0.0f, delaySeconds)});
}

void DestroyImmediate(Object* object) {
    if (!object) return;
    Engine::Current().DestroyNow(*object);
}

void Engine::ProcessDestroys() {
    // Destroy moments may destroy more; those due now go in this same pass.
    for (int round = 0; round < 16 && !_pendingDestroys.empty(); ++round) {
        std::vector<PendingDestroy> due;
        const double now = Time::TimeSinceStart();
        // Entries still in the future with a living target stay in front; the rest move behind the
        // split in request order. They are taken out of the queue before destruction starts, since
        // OnDestroy may append to it. After 16 rounds, whatever remains waits for the next frame.
        auto split = std::stable_partition(
            _pendingDestroys.begin(), _pendingDestroys.end(),
            [now](const PendingDestroy& p) { return p.atTime > now && p.target->object; });
        if (split == _pendingDestroys.end()) break;
        due.assign(std::make_move_iterator(split), std::make_move_iterator(_pendingDestroys.end()));
        _pendingDestroys.erase(split, _pendingDestroys.end());
        for (auto& p : due)
            if (Object* o = p.target->object) DestroyNow(*o);
    }
}

void Engine::DestroyNow(Object& object) {
    if (auto* go = dynamic_cast<GameObject*>(&object))
        DestroyObjectNow(*go);
    else if (auto* c = dynamic_cast<Component*>(&object))
        DestroyComponentNow(*c);
}

namespace {
// Lists parents before their children; DestroyObjectNow depends on this when it frees the list
// from the back.
void CollectTree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* child : root.transform().Children()) CollectTree(child->gameObject(), out);
}
}  // namespace

void Engine::DestroyObjectNow(GameObject& object) {
    std::vector<GameObject*> tree;
    CollectTree(object, tree);
    for (GameObject* go : tree) StructureChanged(go->transform());
    // The whole tree is marked before any moment runs, so RefreshTree cannot activate part of it
    // again.
    for (GameObject* go : tree) go->_destroying = true;
    // Disable first, then destroy; routines of the tree stop with the disable.
    for (GameObject* go : tree) {
        if (go->_activeInHierarchy) {
            go->_activeInHierarchy = false;
            Deactivate(*go);
        }
        // Also covers objects that were already inactive, for which Deactivate is not called.
        for (auto& c : go->_components) {
            c->_destroying = true;
            _routines->StopAllOf(c.get());
        }
    }
    // OnDestroy begins once the whole tree has been disabled, and a component that never had Awake
    // does not get it.
    for (GameObject* go : tree)
        for (size_t i = 0; i < go->_components.size(); ++i)
            if (go->_components[i]->_awoken) go->_components[i]->OnDestroy();
    // Takes the tree out of a surviving parent's child list before its memory is freed.
    object.transform().DetachFromParent();
    for (size_t i = tree.size(); i-- > 0;) FreeObject(*tree[i]);
}

void Engine::FreeObject(GameObject& object) {
    for (auto& c : object._components) {
        // Blanking the slot keeps the other components' indices valid; Register closes the holes
        // later.
        if (c->_creationIndex < _components.size() && _components[c->_creationIndex] == c.get()) {
            _components[c->_creationIndex] = nullptr;
            ++_componentHoles;
        }
    }
    auto it =
        std::find_if(_objects.begin(), _objects.end(), [&](const auto& p) { return p.get() == &object; });
    if (it == _objects.end()) return;
    // Ownership is taken out first, so the object is already off the list when its destructor
    // runs.
    std::unique_ptr<GameObject> doomed = std::move(*it);
    _objects.erase(it);
    // Children were freed first, so the tree is only this object now.
    doomed->_transform->_children.clear();
    doomed.reset();
}

// A transform is refused because it goes only with its object. The erase at the end frees the
// component, so it has to follow every other use of it.
void Engine::DestroyComponentNow(Component& component) {
    if (dynamic_cast<Transform*>(&component)) return;
    StructureChanged(component.transform());
    GameObject& go = component.gameObject();
    component._destroying = true;
    DisableComponent(component);
    _routines->StopAllOf(&component);
    if (component._awoken) component.OnDestroy();
    if (component._creationIndex < _components.size() &&
        _components[component._creationIndex] == &component) {
        _components[component._creationIndex] = nullptr;
        ++_componentHoles;
    }
    std::erase_if(go._components, [&](const auto& p) { return p.get() == &component; });
}

// ---- Templates ---------------------------------------------------------------------------

GameObject& InstantiateRoot(const Template& from, Transform* parent, const std::optional<Vector3>& position,
                            const std::optional<Quaternion>& rotation) {
    Engine& engine = Engine::Current();
    GameObject& root = engine.NewObject(from.Name(), from.MakeRoot() ? from.MakeRoot()() : nullptr);
    // Holds back the moments while the tree is built and placed, so the first Awake already sees
    // the children, parent and position. Under an inactive parent, the RefreshTree below runs no
    // moments until that parent becomes active.
    root._constructing = true;
    from.Build(root);
    if (parent) root.transform().SetParent(parent, false);
    if (position) root.transform().SetPosition(*position);
    if (rotation) root.transform().SetRotation(*rotation);
    root._constructing = false;
    engine.RefreshTree(root);
    return root;
}
