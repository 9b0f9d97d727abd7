// What the observable containers do with one item: watch it when it is a model held by shared
// pointer, and turn it into JSON and back (a model pointer through the model's own record).
#pragma once

#include <memory>
#include <type_traits>

#include "data/stats/observable_model.h"
#include "platform/core/json_serializer.h"

namespace observable_detail {

template <typename T>
struct ModelPointer : std::false_type {};
template <typename M>
struct ModelPointer<std::shared_ptr<M>> : std::is_base_of<IObservableModel, M> {};

// Subscribes (or unsubscribes one subscription of) the container's member handler to a model item.
template <typename T, typename Owner>
void Watch(const T& item, Owner* owner, void (Owner::*handler)()) {
    if constexpr (ModelPointer<T>::value) {
        if (item) item->PropertyChanged.Subscribe(owner, handler);
    }
}
template <typename T, typename Owner>
void Unwatch(const T& item, Owner* owner, void (Owner::*handler)()) {
    if constexpr (ModelPointer<T>::value) {
        if (item) item->PropertyChanged.Unsubscribe(owner, handler);
    }
}

template <typename J, typename T>
J Write(const T& item) {
    if constexpr (ModelPointer<T>::value) {
        return item ? ::json_detail::WriteValue<J>(*item) : J(nullptr);
    } else {
        return ::json_detail::WriteValue<J>(item);
    }
}

template <typename J, typename T>
void Read(const J& j, T& item) {
    if constexpr (ModelPointer<T>::value) {
        if (j.is_null()) {
            item.reset();
            return;
        }
        auto model = std::make_shared<typename T::element_type>();
        ::json_detail::ReadValue(j, *model);
        item = std::move(model);
    } else {
        ::json_detail::ReadValue(j, item);
    }
}

}  // namespace observable_detail
