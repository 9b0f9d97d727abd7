// A list that announces every change of its items through Changed; model items held by shared
// pointer are watched, so a change inside one is announced too. JSON form: {"_list": [...]}.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/stats/observable_item.h"
#include "platform/core/event.h"
#include "platform/core/json_serializer.h"

template <typename T>
class ObservableList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    Event<> Changed;

    ObservableList() = default;
    explicit ObservableList(std::vector<T> items) : _list(std::move(items)) { WatchAll(); }
    // Handlers live in the models and point at this list, so it neither copies nor moves.
    ObservableList(const ObservableList&) = delete;
    ObservableList& operator=(const ObservableList&) = delete;
    ~ObservableList() { UnwatchAll(); }

    void Add(T item) {
        observable_detail::Watch(item, this, &ObservableList::OnItemChanged);
        _list.push_back(std::move(item));
        Announce();
    }
    // Removes the first equal item; false (and nothing announced) when there is none.
    bool Remove(const T& item) {
        auto it = std::find(_list.begin(), _list.end(), item);
        if (it == _list.end()) return false;
        observable_detail::Unwatch(*it, this, &ObservableList::OnItemChanged);
        _list.erase(it);
        Announce();
        return true;
    }
    // Throws std::out_of_range for an index past the end.
    void RemoveAt(size_t index) {
        CheckIndex(index);
        observable_detail::Unwatch(_list[index], this, &ObservableList::OnItemChanged);
        _list.erase(_list.begin() + static_cast<std::ptrdiff_t>(index));
        Announce();
    }
    // Assignment by index.
    void Set(size_t index, T item) {
        CheckIndex(index);
        observable_detail::Unwatch(_list[index], this, &ObservableList::OnItemChanged);
        observable_detail::Watch(item, this, &ObservableList::OnItemChanged);
        _list[index] = std::move(item);
        Announce();
    }
    void Clear() {
        UnwatchAll();
        _list.clear();
        Announce();
    }

    size_t Count() const { return _list.size(); }
    bool IsReadOnly() const { return false; }
    bool Contains(const T& item) const { return std::find(_list.begin(), _list.end(), item) != _list.end(); }
    // Copies the items into `target` from `index` on; throws std::out_of_range when they do not fit.
    void CopyTo(std::vector<T>& target, size_t index) const {
        if (index > target.size() || target.size() - index < _list.size())
            throw std::out_of_range("the target is too small for the list");
        std::copy(_list.begin(), _list.end(), target.begin() + static_cast<std::ptrdiff_t>(index));
    }
    const T& operator[](size_t index) const {
        CheckIndex(index);
        return _list[index];
    }
    const std::vector<T>& Items() const { return _list; }
    const_iterator begin() const { return _list.begin(); }
    const_iterator end() const { return _list.end(); }

    std::string ToJson() const {
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (const T& item : _list) items.push_back(observable_detail::Write<nlohmann::ordered_json>(item));
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        j["_list"] = std::move(items);
        return json_detail::Dump(j, false);
    }
    // The items of the JSON form; nothing when the text is not that form (the reason in `error`).
    // A missing or null "_list" reads as no items.
    static std::optional<std::vector<T>> ItemsFromJson(std::string_view text, std::string* error = nullptr) {
        auto tree = ReadOrderedJson(text, error);
        if (!tree) return std::nullopt;
        try {
            json_detail::RequireObject(*tree);
            std::vector<T> items;
            auto it = tree->find("_list");
            if (it == tree->end() || it->is_null()) return items;
            if (!it->is_array()) json_detail::Mismatch(*it, "an array");
            for (const auto& j : *it) observable_detail::Read(j, items.emplace_back());
            return items;
        } catch (const std::exception& e) {
            if (error) *error = e.what();
            return std::nullopt;
        }
    }

private:
    std::vector<T> _list;

    void Announce() {
        if (Changed.HasListeners()) Changed.Raise();
    }
    void OnItemChanged() { Announce(); }
    void CheckIndex(size_t index) const {
        if (index >= _list.size())
            throw std::out_of_range("index " + std::to_string(index) + " is past the end");
    }
    void WatchAll() {
        for (const T& item : _list) observable_detail::Watch(item, this, &ObservableList::OnItemChanged);
    }
    void UnwatchAll() {
        for (const T& item : _list) observable_detail::Unwatch(item, this, &ObservableList::OnItemChanged);
    }
};

template <typename T>
struct StatTypeName<ObservableList<T>> {
    static std::string Get() { return "ObservableList<" + StatTypeName<T>::Get() + ">"; }
};
