// A line that takes elements at both ends: Push puts at the front, Enqueue at the back; Pop
// takes from the front, Dequeue from the back. Empty reads give the element type's empty value.
#pragma once

#include <algorithm>
#include <list>

template <typename T>
class StackQueue {
public:
    StackQueue() = default;
    // A copy of the sequence in order: its first element at the front.
    template <typename Range>
    explicit StackQueue(const Range& items) : _items(std::begin(items), std::end(items)) {}

    void Push(T item) { _items.push_front(std::move(item)); }
    void Enqueue(T item) { _items.push_back(std::move(item)); }
    T Pop() {
        if (_items.empty()) return T{};
        T front = std::move(_items.front());
        _items.pop_front();
        return front;
    }
    // The back element: the most recently enqueued, not the front.
    T Dequeue() {
        if (_items.empty()) return T{};
        T back = std::move(_items.back());
        _items.pop_back();
        return back;
    }
    T PeekStack() const { return _items.empty() ? T{} : _items.front(); }
    T PeekQueue() const { return _items.empty() ? T{} : _items.back(); }
    bool CheckIfExists(const T& item) const {
        return std::find(_items.begin(), _items.end(), item) != _items.end();
    }

    int Count() const { return static_cast<int>(_items.size()); }
    void Clear() { _items.clear(); }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }

private:
    std::list<T> _items;
};
