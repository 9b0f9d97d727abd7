// The engine: the scene of game objects, the engine moments, templates and the frame loop.
//
// Frame order, each frame:
//   clock -> fixed steps (per-step moments, physics stage, routines waiting a fixed step)
//   -> input stage (input and UI events) -> before-first-frame moments -> per-frame moments
//   -> routines (next frame, seconds, predicates, custom and async waits)
//   -> tween stage (scaled, then unscaled) -> animation stage (and root motion)
//   -> late moments -> render stage -> end-of-frame routines -> deferred destroys.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

// The places in the frame where layers beside the engine do their work.
enum class FrameStage { Physics, Input, Tweens, Animation, Render };

// What Instantiate makes: a builder that fills a fresh root object. The root's moments run
// once the whole tree is built.
class Template {
public:
    using Builder = std::function<void(GameObject& root)>;
    // Makes the root's transform when it is not a plain one (a UI element's rect transform).
    using RootMaker = std::function<std::unique_ptr<Transform>()>;
    Template(std::string name, Builder build, RootMaker makeRoot = {})
        : _name(std::move(name)), _build(std::move(build)), _makeRoot(std::move(makeRoot)) {}
    template <typename TTransform>
    requires std::is_base_of_v<Transform, TTransform>
    static Template WithRoot(std::string name, Builder build) {
        return Template(std::move(name), std::move(build), [] { return std::make_unique<TTransform>(); });
    }
    const std::string& Name() const { return _name; }
    void Build(GameObject& root) const { _build(root); }
    const RootMaker& MakeRoot() const { return _makeRoot; }

private:
    std::string _name;
    Builder _build;
    RootMaker _makeRoot;
};

struct EngineDefinition {
    // Real time for the player; null gives the engine its own manual clock.
    std::shared_ptr<Clock> clock;
};

class Engine {
public:
    explicit Engine(EngineDefinition definition = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; a headless one on a manual clock is made on first use if none was.
    static Engine& Current();
    static bool Exists() { return s_current != nullptr; }

    // The manual clock, when the engine runs on one.
    ManualClock* Manual() const { return _manualClock; }
    // One frame of whatever the clock says has passed since the last.
    void Frame();
    // Manual clock: advance by `seconds` and run one frame.
    void Step(double seconds = 1.0 / 60.0);
    void RunFrames(int frames, double frameSeconds = 1.0 / 60.0);
    // Frames of `frameSeconds` until `seconds` of real time have passed.
    void RunFor(double seconds, double frameSeconds = 1.0 / 60.0);
    // Frames until the condition holds; false if it did not within `maxFrames`.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames, double frameSeconds = 1.0 / 60.0);

    // Application moments, delivered to every active, enabled behaviour.
    void SetPaused(bool paused);
    void SetFocused(bool focused);
    // Sends the quit moment once; the program's loop ends on QuitRequested.
    void Quit();
    bool QuitRequested() const { return _quitRequested; }

    // Destroys every object not marked persistent, then builds the new scene.
    void LoadScene(const std::function<void()>& build = {});
    void DontDestroyOnLoad(GameObject& object);

    // Stage work of other layers, run in registration order within a stage.
    size_t AddStage(FrameStage stage, std::function<void()> work);
    void RemoveStage(size_t id);

    RoutineScheduler& Routines() { return *_routines; }

    // Objects and components in creation order.
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return _objects; }
    const std::vector<Component*>& AllComponents() const { return _components; }
    // Grows whenever the scene's shape changes: an object or component made, destroyed or
    // marked for destruction, an object activated or deactivated, a component enabled or
    // disabled, a transform reparented or reordered among its siblings. Per-frame gatherers
    // keep what they built while it stays the same.
    static uint64_t StructureVersion() { return s_structureVersion; }
    // The same less the changes to objects placed as UI (PlacesUi): what draws the 3D scene
    // keeps its draws while this stands, so a coin's flight does not gather the crowd again.
    static uint64_t SceneStructureVersion() { return s_sceneStructureVersion; }

    // Raised at the end of each frame, after deferred destroys.
    Event<> FrameEnded;
    // Raised once from the destructor, after every object is gone: per-engine services
    // (the physics world, the animation registry) free themselves here.
    Event<> Destroying;

private:
    friend class GameObject;
    friend class Transform;
    friend class Behaviour;
    friend class Component;
    friend void Destroy(Object* object, float delaySeconds);
    friend void DestroyImmediate(Object* object);
    friend GameObject& InstantiateRoot(const Template&, Transform*, const std::optional<Vector3>&,
                                       const std::optional<Quaternion>&);

    static inline Engine* s_current = nullptr;
    static inline uint64_t s_structureVersion = 0, s_sceneStructureVersion = 0;
    static void StructureChanged() { ++s_structureVersion, ++s_sceneStructureVersion; }
    static void StructureChanged(const Transform& where) {
        ++s_structureVersion;
        if (!where.PlacesUi()) ++s_sceneStructureVersion;
    }

    struct StageWork {
        size_t id;
        FrameStage stage;
        std::function<void()> work;
    };
    struct PendingDestroy {
        std::shared_ptr<Object::Life> target;
        double atTime;  // scaled
    };

    std::shared_ptr<Clock> _clock;
    ManualClock* _manualClock = nullptr;
    double _lastClock = 0;
    std::unique_ptr<RoutineScheduler> _routines;
    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<Component*> _components;  // creation order; null where destroyed
    std::vector<Behaviour*> _frameList;   // started, enabled, active; null holes
    std::vector<ObjectPtr<Behaviour>> _startQueue;
    std::vector<ObjectPtr<Behaviour>> _starting;
    std::vector<PendingDestroy> _pendingDestroys;
    std::vector<StageWork> _stages;
    std::vector<Transform*> _refreshStack;  // children of the RefreshTree calls under way
    size_t _nextStageId = 1;
    size_t _nextCreationIndex = 0;
    size_t _frameListHoles = 0;
    size_t _componentHoles = 0;
    int _building = 0;
    bool _quitRequested = false;
    bool _quitSent = false;

    void RunFrame(double elapsedReal);
    void RunStage(FrameStage stage);
    void RunStarts();
    template <typename F>
    void ForEachInFrame(F&& f);
    void CompactFrameList();
    void ProcessDestroys();
    void ForEachBehaviour(const std::function<void(Behaviour&)>& f);

    // Object lifecycle.
    // With its transform (a plain one if none), so a UI object never counts as the scene's.
    GameObject& NewObject(std::string name, std::unique_ptr<Transform> transform = nullptr);
    void Register(Component& component);
    void Activate(GameObject& object);    // became active in the hierarchy
    void Deactivate(GameObject& object);  // became inactive in the hierarchy
    void EnableComponent(Component& component);
    void DisableComponent(Component& component);
    void AddToFrame(Behaviour& b);
    void RemoveFromFrame(Behaviour& b);
    void RefreshTree(GameObject& object);
    void DestroyNow(Object& object);
    void DestroyObjectNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void FreeObject(GameObject& object);
};

// Ends the object at the end of the frame (or after `delaySeconds` of scaled time): disabled,
// then destroyed. Destroying twice is harmless.
void Destroy(Object* object, float delaySeconds = 0);
inline void Destroy(Object& object, float delaySeconds = 0) { Destroy(&object, delaySeconds); }
void DestroyImmediate(Object* object);
inline void DontDestroyOnLoad(GameObject& object) { Engine::Current().DontDestroyOnLoad(object); }

GameObject& InstantiateRoot(const Template& from, Transform* parent, const std::optional<Vector3>& position,
                            const std::optional<Quaternion>& rotation);
inline GameObject& Instantiate(const Template& from, Transform* parent = nullptr) {
    return InstantiateRoot(from, parent, std::nullopt, std::nullopt);
}
inline GameObject& Instantiate(const Template& from, const Vector3& position, const Quaternion& rotation,
                               Transform* parent = nullptr) {
    return InstantiateRoot(from, parent, position, rotation);
}
// The root's component of type T; throws if the template's root has none.
template <typename T, typename... Args>
T& Instantiate(const Template& from, Args&&... args) {
    GameObject& root = Instantiate(from, std::forward<Args>(args)...);
    if (T* t = root.GetComponent<T>()) return *t;
    throw std::logic_error("template '" + from.Name() + "' has no component of the requested type");
}

// The first active and enabled component of the type, in creation order; objects already
// destroyed this frame are passed over.
template <typename T>
T* FindObjectOfType() {
    for (Component* c : Engine::Current().AllComponents())
        if (auto* t = dynamic_cast<T*>(c); t && c->IsActiveAndEnabled() && !c->WillBeDestroyed()) return t;
    return nullptr;
}
// Every active and enabled component of the type, in creation order.
template <typename T>
std::vector<T*> FindObjectsOfType() {
    std::vector<T*> out;
    for (Component* c : Engine::Current().AllComponents())
        if (auto* t = dynamic_cast<T*>(c); t && c->IsActiveAndEnabled() && !c->WillBeDestroyed())
            out.push_back(t);
    return out;
}
