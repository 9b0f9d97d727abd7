// The base of singleton components: Instance finds the one active component of T in the scene,
// OnAwake runs once each time an instance is resolved, and a duplicate removes its own object.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "platform/core/engine.h"
#include "platform/core/log.h"

template <typename T>
class SingletonBehaviour : public Behaviour {
public:
    // The live instance, resolved from the scene when there is none; null (and an error logged)
    // when the scene holds no active T.
    static T* Instance();
    static void SetInstance(T* instance) { s_instance = instance; }

protected:
    // Runs on the component that becomes the instance, once per resolution.
    virtual void OnAwake() = 0;
    // Derived singletons do their creation work in OnAwake.
    void Awake() final;

private:
    static inline ObjectPtr<T> s_instance;

    static T* Resolve();
    static std::string TypeName();
};

template <typename T>
T* SingletonBehaviour<T>::Instance() {
    if (T* live = s_instance.Get()) return live;
    return Resolve();
}

template <typename T>
T* SingletonBehaviour<T>::Resolve() {
    T* found = FindObjectOfType<T>();
    s_instance = found;
    if (found)
        static_cast<SingletonBehaviour<T>*>(found)->OnAwake();
    else
        Log::Error("An instance of " + TypeName() + " is needed in the scene, but there is none.");
    return found;
}

template <typename T>
void SingletonBehaviour<T>::Awake() {
    T* instance = Instance();
    if (!instance)
        Resolve();
    else if (static_cast<SingletonBehaviour<T>*>(instance) != this)
        Destroy(gameObject());
}

template <typename T>
std::string SingletonBehaviour<T>::TypeName() {
    int status = 0;
    char* raw = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : typeid(T).name();
    std::free(raw);
    return name;
}
