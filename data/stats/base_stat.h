// The base of every stat: a typed, named value of the player's progress with a change event and
// a dirty flag. Get/Set check the type asked for against the stat's own and throw on a mismatch.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "data/stats/observable_model.h"
#include "data/stats/stat_type.h"
#include "platform/core/event.h"

template <typename T>
class ObservableList;
template <typename K, typename V>
class ObservableDict;

namespace stat_detail {
template <typename T>
struct IsContainer : std::is_same<T, IObservableModel> {};
template <typename T>
struct IsContainer<ObservableList<T>> : std::true_type {};
template <typename K, typename V>
struct IsContainer<ObservableDict<K, V>> : std::true_type {};

// Text arguments (literals, views) are strings to the store.
template <typename M>
using Argument =
    std::conditional_t<std::is_convertible_v<const M&, std::string_view>, std::string, std::decay_t<M>>;
}  // namespace stat_detail

// A list, dictionary or model stat hands out its container itself; the other kinds a copy.
template <typename M>
using StatResult = std::conditional_t<stat_detail::IsContainer<M>::value, M&, M>;

class BaseStat {
public:
    // Raised whenever the stat becomes dirty.
    Event<> Changed;

    BaseStat() = default;
    BaseStat(const BaseStat&) = delete;
    BaseStat& operator=(const BaseStat&) = delete;
    virtual ~BaseStat() = default;

    bool IsDirty() const { return _isDirty; }
    // Setting true raises Changed (when someone listens); setting false raises nothing.
    void SetIsDirty(bool dirty) {
        _isDirty = dirty;
        if (dirty && Changed.HasListeners()) Changed.Raise();
    }

    // The current value as M; InvalidCastError when M is not the stat's type.
    template <typename M>
    StatResult<M> Get() {
        const StatType& type = StatType::Of<M>();
        ValidateType(type);
        if constexpr (stat_detail::IsContainer<M>::value) {
            return *static_cast<M*>(ContainerFor(type));
        } else {
            M value{};
            ReadPlain(&value);
            return value;
        }
    }
    // True when the stored value changed (which marks the stat dirty and raises Changed).
    template <typename M>
    bool Set(const M& value) {
        using A = stat_detail::Argument<M>;
        if constexpr (std::is_same_v<A, M>) {
            return SetErased(StatType::Of<A>(), &value);
        } else {
            const A converted(value);
            return SetErased(StatType::Of<A>(), &converted);
        }
    }

    virtual const StatType& GetStatType() const = 0;
    // Throws InvalidCastError when `type` is not the stat's type.
    virtual void ValidateType(const StatType& type) const {
        if (!(type == GetStatType())) throw InvalidCastError();
    }

protected:
    // Writes the plain value into `out`, which points at a value of the stat's own type.
    virtual void ReadPlain(void* out) const = 0;
    // Stores `value`, which points at a value of the stat's own type; true when it changed.
    virtual bool Assign(const void* value) = 0;
    // The container of a list, dictionary or model stat, when `type` is exactly its type.
    virtual void* ContainerFor(const StatType& /*type*/) { throw InvalidCastError(); }

    virtual bool SetErased(const StatType& type, const void* value) {
        ValidateType(type);
        return Assign(value);
    }
    // What every stat does after storing a changed value.
    bool MarkChanged() {
        SetIsDirty(true);
        return true;
    }

private:
    bool _isDirty = false;
};
