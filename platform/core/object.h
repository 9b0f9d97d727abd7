// The base of everything the engine owns, and the weak handle that reads as null once the
// object is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class Object {
public:
    explicit Object(std::string name = {});
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return _name; }
    virtual void SetName(std::string name) { _name = std::move(name); }
    uint64_t InstanceId() const { return _instanceId; }
    // True from Destroy until the object is gone at the end of the frame.
    bool IsDestroying() const { return _destroying; }

    // Shared by every handle to this object; cleared when the object is freed.
    struct Life {
        Object* object;
    };
    const std::shared_ptr<Life>& LifeBlock() const { return _life; }

private:
    friend class Engine;
    friend void Destroy(Object* object, float delaySeconds);
    std::string _name;
    uint64_t _instanceId;
    bool _destroying = false;
    std::shared_ptr<Life> _life;
};

// A handle to an engine object that reads as null after the object is destroyed.
template <typename T>
class ObjectPtr {
public:
    ObjectPtr() = default;
    ObjectPtr(std::nullptr_t) {}
    ObjectPtr(T* object) : _life(object ? object->LifeBlock() : nullptr) {}
    ObjectPtr(T& object) : _life(object.LifeBlock()) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> ObjectPtr(const ObjectPtr<U>& other) : _life(other.LifeBlock()) {}

    T* Get() const { return _life && _life->object ? static_cast<T*>(_life->object) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const ObjectPtr& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* o) const { return Get() == o; }

    const std::shared_ptr<Object::Life>& LifeBlock() const { return _life; }
    void Reset() { _life.reset(); }

private:
    std::shared_ptr<Object::Life> _life;
};
