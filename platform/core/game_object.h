// Game objects: a named, layered node of the scene that owns a transform and components.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

class GameObject final : public Object {
public:
    // Creates an active object at the scene root (or under `parent`); its transform may be a
    // subclass (a UI rect transform).
    static GameObject& Create(std::string name = "GameObject", Transform* parent = nullptr);
    template <typename TTransform>
    requires std::is_base_of_v<Transform, TTransform>
    static GameObject& CreateWith(std::string name, Transform* parent = nullptr);

    ~GameObject() override;

    Transform& transform() const { return *_transform; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    // Cascades to children: enable/disable moments, and routines of components that become
    // inactive stop.
    void SetActive(bool active);

    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }
    // Survives scene loads (with its children).
    bool IsPersistent() const;

    // Adds and, when the object is active, wakes and enables the component at once.
    template <typename T, typename... Args>
    requires std::is_base_of_v<Component, T> T& AddComponent(Args&&... args) {
        return static_cast<T&>(Attach(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    // Creation from a definition struct: AddComponent<Rigidbody>({.mass = 2}).
    template <typename T>
    requires std::is_base_of_v<Component, T> && requires { typename T::Definition; }
    T& AddComponent(const typename T::Definition& definition) {
        return static_cast<T&>(Attach(std::make_unique<T>(definition)));
    }

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
        return out;
    }
    // Depth first, this object first.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || _activeInHierarchy)
            if (T* t = GetComponent<T>()) return t;
        for (Transform* child : _transform->Children())
            if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = _transform; t; t = t->Parent())
            if (T* found = t->gameObject().GetComponent<T>()) return found;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

private:
    friend class Engine;
    friend class Transform;
    friend GameObject& InstantiateRoot(const class Template&, Transform*, const std::optional<Vector3>&,
                                       const std::optional<Quaternion>&);
    explicit GameObject(std::string name);

    std::vector<std::unique_ptr<Component>> _components;  // the transform first
    Transform* _transform = nullptr;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _persistent = false;
    bool _constructing = false;  // a template still being built: no moments yet
    int _layer = 0;
    size_t _creationIndex = 0;

    Component& Attach(std::unique_ptr<Component> component);
    void SetTransform(std::unique_ptr<Transform> transform);
    static GameObject& Create(std::string name, Transform* parent, std::unique_ptr<Transform> transform);
    void RefreshActiveInHierarchy();

    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (includeInactive || _activeInHierarchy)
            for (auto* t : GetComponents<T>()) out.push_back(t);
        for (Transform* child : _transform->Children())
            child->gameObject().CollectInChildren<T>(out, includeInactive);
    }
};

template <typename TTransform>
requires std::is_base_of_v<Transform, TTransform> GameObject& GameObject::CreateWith(std::string name,
                                                                                     Transform* parent) {
    return Create(std::move(name), parent, std::make_unique<TTransform>());
}

template <typename T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}
