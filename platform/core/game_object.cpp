/*
 * Builds game objects and attaches their components, handing registration and activity changes to
 * the current Engine. An object owns its components, with its transform in the first slot, while
 * the engine keeps its own list of them by creation index.
 */
#include "platform/core/game_object.h"

#include "platform/core/engine.h"

GameObject::GameObject(std::string name) : Object(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name, Transform* parent) {
    return Create(std::move(name), parent, nullptr);
}

GameObject& GameObject::Create(std::string name, Transform* parent, std::unique_ptr<Transform> transform) {
    Engine& engine = Engine::Current();
    GameObject& go = engine.NewObject(std::move(name), std::move(transform));
    if (parent)
        go.transform().SetParent(parent, false);
    else
        engine.RefreshTree(go);
    return go;
}

// The root's flag alone decides; one set on a child has no effect here.
bool GameObject::IsPersistent() const {
    const Transform* t = _transform;
    while (t->Parent()) t = t->Parent();
    return t->gameObject()._persistent;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    Engine::Current().RefreshTree(*this);
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // Set before Register and Awake, since a component's GetComponent goes through this pointer.
    c._gameObject = this;
    _components.push_back(std::move(component));
    Engine& engine = Engine::Current();
    engine.Register(c);
    if (_activeInHierarchy && !IsDestroying()) {
        c._awoken = true;
        c.Awake();
        // Awake may deactivate the object, or disable or destroy the component, so the state is
        // tested again.
        if (_activeInHierarchy && c.Enabled() && !c.IsDestroying()) engine.EnableComponent(c);
    }
    return c;
}

void GameObject::SetTransform(std::unique_ptr<Transform> transform) {
    Engine& engine = Engine::Current();
    transform->_gameObject = this;
    if (_transform) {
        // Only done right after creation, before anything refers to the old one.
        transform->_localPosition = _transform->_localPosition;
        transform->_localRotation = _transform->_localRotation;
        transform->_localScale = _transform->_localScale;
        // Emptying the slot keeps the other creation indexes valid. This reads the old transform,
        // so it must precede the assignment below that destroys it.
        engine._components[_transform->_creationIndex] = nullptr;
        ++engine._componentHoles;
        _components.front() = std::move(transform);
    } else {
        _components.insert(_components.begin(), std::move(transform));
    }
    _transform = static_cast<Transform*>(_components.front().get());
    engine.Register(*_transform);
    _transform->_awoken = true;
}
