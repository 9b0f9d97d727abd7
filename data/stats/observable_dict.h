// A dictionary that announces every change of its entries through Changed (model values held by
// shared pointer are watched). Enumerates in insertion order. JSON form: {"_keys": [...],
// "_values": [...]}, two index-aligned arrays.
#pragma once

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
#include "toolkit/utils/serializable_dictionary_json.h"

template <typename K, typename V>
class ObservableDict {
public:
    using Pair = std::pair<K, V>;
    using Entries = SerializableDictionary<K, V>;
    using const_iterator = typename Entries::const_iterator;

    Event<> Changed;

    ObservableDict() = default;
    // Later pairs of a repeated key win.
    explicit ObservableDict(const std::vector<Pair>& pairs) {
        for (const auto& [key, value] : pairs) Store(key, value);
    }
    // Handlers live in the models and point at this dictionary, so it neither copies nor moves.
    ObservableDict(const ObservableDict&) = delete;
    ObservableDict& operator=(const ObservableDict&) = delete;
    ~ObservableDict() { UnwatchAll(); }

    // Throws std::invalid_argument when the key is present.
    void Add(const K& key, V value) {
        if (_dict.ContainsKey(key))
            throw std::invalid_argument("an item with the same key is already in the dictionary");
        Store(key, std::move(value));
        Announce();
    }
    void Add(Pair pair) { Add(pair.first, std::move(pair.second)); }
    // Assignment by key: adds or replaces.
    void Set(const K& key, V value) {
        Store(key, std::move(value));
        Announce();
    }
    bool Remove(const K& key) {
        V* value = Find(key);
        if (!value) return false;
        observable_detail::Unwatch(*value, this, &ObservableDict::OnValueChanged);
        _dict.Remove(key);
        Announce();
        return true;
    }
    // Removes the pair only when the key holds an equal value.
    bool Remove(const Pair& pair) { return Contains(pair) && Remove(pair.first); }
    void Clear() {
        UnwatchAll();
        _dict.Clear();
        Announce();
    }

    std::vector<K> Keys() const { return _dict.Keys(); }
    std::vector<V> Values() const { return _dict.Values(); }
    size_t Count() const { return _dict.Count(); }
    bool IsReadOnly() const { return false; }
    bool ContainsKey(const K& key) const { return _dict.ContainsKey(key); }
    bool TryGetValue(const K& key, V& value) const { return _dict.TryGetValue(key, value); }
    bool Contains(const Pair& pair) const { return _dict.Contains(pair); }
    // Throws std::out_of_range for a missing key.
    const V& At(const K& key) const { return _dict.At(key); }
    void CopyTo(std::vector<Pair>& target, size_t index) const {
        if (index > target.size() || target.size() - index < Count())
            throw std::out_of_range("the target is too small for the dictionary");
        for (const Pair& pair : _dict) target[index++] = pair;
    }
    const_iterator begin() const { return _dict.begin(); }
    const_iterator end() const { return _dict.end(); }

    std::string ToJson() const {
        nlohmann::ordered_json keys = nlohmann::ordered_json::array(),
                               values = nlohmann::ordered_json::array();
        for (const auto& [key, value] : _dict) {
            keys.push_back(json_detail::WriteValue<nlohmann::ordered_json>(key));
            values.push_back(observable_detail::Write<nlohmann::ordered_json>(value));
        }
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        j["_keys"] = std::move(keys);
        j["_values"] = std::move(values);
        return json_detail::Dump(j, false);
    }
    // The pairs of the JSON form; nothing when the text is not that form or the arrays differ in
    // length (the reason in `error`). Missing arrays read as no entries.
    static std::optional<std::vector<Pair>> PairsFromJson(std::string_view text,
                                                          std::string* error = nullptr) {
        auto tree = ReadOrderedJson(text, error);
        if (!tree) return std::nullopt;
        try {
            json_detail::RequireObject(*tree);
            std::vector<K> keys;
            std::vector<V> values;
            if (auto it = tree->find("_keys"); it != tree->end() && !it->is_null())
                json_detail::ReadValue(*it, keys);
            if (auto it = tree->find("_values"); it != tree->end() && !it->is_null()) {
                if (!it->is_array()) json_detail::Mismatch(*it, "an array");
                for (const auto& j : *it) observable_detail::Read(j, values.emplace_back());
            }
            if (keys.size() != values.size())
                throw std::runtime_error("\"_keys\" and \"_values\" differ in length");
            std::vector<Pair> pairs;
            for (size_t i = 0; i < keys.size(); ++i)
                pairs.emplace_back(std::move(keys[i]), std::move(values[i]));
            return pairs;
        } catch (const std::exception& e) {
            if (error) *error = e.what();
            return std::nullopt;
        }
    }

private:
    Entries _dict;

    V* Find(const K& key) { return _dict.ContainsKey(key) ? &_dict.At(key) : nullptr; }
    void Store(const K& key, V value) {
        if (V* old = Find(key)) observable_detail::Unwatch(*old, this, &ObservableDict::OnValueChanged);
        observable_detail::Watch(value, this, &ObservableDict::OnValueChanged);
        _dict[key] = std::move(value);
    }
    void Announce() {
        if (Changed.HasListeners()) Changed.Raise();
    }
    void OnValueChanged() { Announce(); }
    void UnwatchAll() {
        for (const auto& [key, value] : _dict)
            observable_detail::Unwatch(value, this, &ObservableDict::OnValueChanged);
    }
};

template <typename K, typename V>
struct StatTypeName<ObservableDict<K, V>> {
    static std::string Get() {
        return "ObservableDict<" + StatTypeName<K>::Get() + "," + StatTypeName<V>::Get() + ">";
    }
};
