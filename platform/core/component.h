// Components and behaviours: what objects are made of, and the engine moments they receive.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/object.h"
#include "platform/core/routine.h"

class GameObject;
class Transform;

// Part of a game object. Moments: created (Awake), enabled, disabled, destroyed.
class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject& gameObject() const { return *_gameObject; }
    bool Attached() const { return _gameObject != nullptr; }
    Transform& transform() const;
    template <typename T>
    T* GetComponent() const;

    // Behaviours may be switched off; other components are always on.
    virtual bool Enabled() const { return true; }
    // On, and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;
    // Destroy was called on it, its object or an ancestor; it goes at the end of the frame.
    bool WillBeDestroyed() const;

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Engine;
    friend class GameObject;
    friend class RoutineScheduler;
    GameObject* _gameObject = nullptr;
    uint32_t _hostedRoutines = 0;  // lets deactivation skip the routine scan
    bool _awoken = false;
    bool _enabledCalled = false;  // between OnEnable and OnDisable
    size_t _creationIndex = 0;
};

// A component that can be switched on and off and takes part in the frame.
class Behaviour : public Component {
public:
    bool Enabled() const override { return _enabled; }
    void SetEnabled(bool enabled);

    // Takes the routine's first step now; the routine stops when this component is destroyed
    // or its object deactivated. Refused (empty handle, error logged) while inactive.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& coroutine);
    void StopAllCoroutines();

protected:
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class Engine;
    bool _enabled = true;
    bool _started = false;
    bool _startQueued = false;
    int32_t _frameSlot = -1;  // index in the engine's per-frame list
};
