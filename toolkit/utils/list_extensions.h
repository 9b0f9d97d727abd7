// List helpers: in-place shuffle, random picks with an optional test, index ranges and the
// identity search. Draws come from Random, so a fixed seed repeats them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/utils/random.h"

namespace ListExtensions {

template <typename List>
using ElementTest = std::function<bool(const typename std::remove_const_t<List>::value_type&)>;

// Forward Fisher-Yates: every order is equally likely.
template <typename T>
void Shuffle(std::vector<T>& ts) {
    const int count = static_cast<int>(ts.size());
    for (int i = 0; i < count - 1; ++i) {
        using std::swap;
        swap(ts[static_cast<size_t>(i)], ts[static_cast<size_t>(Random::Range(i, count))]);
    }
}

// An element from [startIndex, endIndex) that the test accepts; after 100 rejected draws, one
// more draw is returned untested. An empty list or range throws std::out_of_range.
template <typename List>
auto& GetRandomElement(List& ts, int startIndex, int endIndex, const ElementTest<List>& predicate = {}) {
    if (predicate) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto& candidate = ts.at(static_cast<size_t>(Random::Range(startIndex, endIndex)));
            if (predicate(candidate)) return candidate;
        }
    }
    return ts.at(static_cast<size_t>(Random::Range(startIndex, endIndex)));
}

template <typename List>
auto& GetRandomElement(List& ts, const ElementTest<List>& predicate = {}) {
    return GetRandomElement(ts, 0, static_cast<int>(ts.size()), predicate);
}

// The elements at startIndex .. endIndex - 1: the second number is an end index, not a length.
// An end beyond the list throws std::out_of_range.
template <typename T>
std::vector<T> Subset(const std::vector<T>& ts, int startIndex, int endIndex) {
    std::vector<T> out;
    for (int i = startIndex; i < endIndex; ++i) out.push_back(ts.at(static_cast<size_t>(i)));
    return out;
}

namespace detail {
template <typename T>
const void* Address(const T& element) {
    if constexpr (std::is_pointer_v<T>)
        return element;
    else if constexpr (requires { element.get(); })
        return element.get();
    else
        return std::addressof(element);
}
}  // namespace detail

// The first index holding the very object `o` (a pointer element, a smart pointer's target, or
// the element itself), not an equal one; -1 when none.
template <typename T>
int IndexOf(const std::vector<T>& ts, const void* o) {
    for (size_t i = 0; i < ts.size(); ++i)
        if (detail::Address(ts[i]) == o) return static_cast<int>(i);
    return -1;
}

}  // namespace ListExtensions
