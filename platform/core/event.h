// Multicast events. A raise calls the handlers subscribed when it began (a snapshot), so a
// handler may subscribe or unsubscribe anyone, itself included, while the event is raised.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Identifies a handler for unsubscription: an id for lambdas, (object, member) for members,
// the function's address for free functions.
struct EventHandlerIdentity {
    const void* object = nullptr;
    unsigned char member[2 * sizeof(void*)] = {};
    uint64_t id = 0;

    bool operator==(const EventHandlerIdentity& o) const {
        return object == o.object && id == o.id && std::memcmp(member, o.member, sizeof member) == 0;
    }
};

using EventSubscription = uint64_t;

template <typename... Args>
class Event {
public:
    using Function = std::function<void(Args...)>;

    // Adds the callable; the returned id unsubscribes it. The same callable added twice runs twice.
    EventSubscription Subscribe(Function fn) {
        EventSubscription id = NextId();
        Add({std::move(fn), Identity(nullptr, id)});
        return id;
    }

    template <typename T, typename R>
    void Subscribe(T* object, R (T::*member)(Args...)) {
        Add({[object, member](Args... args) { (object->*member)(std::forward<Args>(args)...); },
             MemberIdentity(object, member)});
    }

    // Exactly a function pointer, so a captureless lambda goes to the callable overload.
    template <typename F>
    requires std::is_same_v<F, void (*)(Args...)>
    void Subscribe(F fn) { Add({fn, FunctionIdentity(fn)}); }

    // Each removes one subscription (the latest matching one), as a delegate removal does.
    void Unsubscribe(EventSubscription id) { Remove(Identity(nullptr, id)); }
    template <typename T, typename R>
    void Unsubscribe(T* object, R (T::*member)(Args...)) {
        Remove(MemberIdentity(object, member));
    }
    template <typename F>
    requires std::is_same_v<F, void (*)(Args...)>
    void Unsubscribe(F fn) { Remove(FunctionIdentity(fn)); }

    // Removes every member handler of the object.
    void UnsubscribeAll(const void* object) {
        if (!_handlers) return;
        auto next = std::make_shared<List>();
        for (const auto& h : *_handlers)
            if (h.identity.object != object) next->push_back(h);
        _handlers = std::move(next);
    }

    void Clear() { _handlers.reset(); }

    bool HasListeners() const { return _handlers && !_handlers->empty(); }
    size_t ListenerCount() const { return _handlers ? _handlers->size() : 0; }

    template <typename... A>
    void Raise(A&&... args) const {
        std::shared_ptr<const List> snapshot = _handlers;
        if (!snapshot) return;
        for (const auto& h : *snapshot) h.fn(args...);
    }

private:
    struct Handler {
        Function fn;
        EventHandlerIdentity identity;
    };
    using List = std::vector<Handler>;

    // Copy-on-write: a raise holds the old list while a change builds a new one.
    std::shared_ptr<const List> _handlers;

    static EventSubscription NextId() {
        static EventSubscription next = 0;
        return ++next;
    }

    static EventHandlerIdentity Identity(const void* object, uint64_t id) {
        EventHandlerIdentity i;
        i.object = object;
        i.id = id;
        return i;
    }

    template <typename T, typename M>
    static EventHandlerIdentity MemberIdentity(T* object, M member) {
        static_assert(sizeof(M) <= sizeof(EventHandlerIdentity::member));
        EventHandlerIdentity i;
        i.object = object;
        std::memcpy(i.member, &member, sizeof(M));
        return i;
    }

    static EventHandlerIdentity FunctionIdentity(void (*fn)(Args...)) {
        EventHandlerIdentity i;
        std::memcpy(i.member, &fn, sizeof fn);
        return i;
    }

    void Add(Handler h) {
        auto next = _handlers ? std::make_shared<List>(*_handlers) : std::make_shared<List>();
        next->push_back(std::move(h));
        _handlers = std::move(next);
    }

    void Remove(const EventHandlerIdentity& identity) {
        if (!_handlers) return;
        for (size_t i = _handlers->size(); i-- > 0;) {
            if ((*_handlers)[i].identity == identity) {
                // The last one out leaves no list behind (and allocates nothing); others are
                // copied once, without the removed one.
                if (_handlers->size() == 1) {
                    _handlers.reset();
                    return;
                }
                auto next = std::make_shared<List>();
                next->reserve(_handlers->size() - 1);
                for (size_t k = 0; k < _handlers->size(); ++k)
                    if (k != i) next->push_back((*_handlers)[k]);
                _handlers = std::move(next);
                return;
            }
        }
    }
};
