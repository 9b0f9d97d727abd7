// A dictionary the record serializer can store: its content is written as two index-aligned
// arrays "m_keys" and "m_values" (a persisted format) and read back from them. The JSON adapter
// is serializable_dictionary_json.h, for the files that store one.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The empty non-generic base of every serializable dictionary; the serializer finds them by it.
class SerializableDictionaryRoot {};

template <typename TKey, typename TValue, typename TValueStorage>
class SerializableDictionaryBase : public SerializableDictionaryRoot {
public:
    using Pair = std::pair<TKey, TValue>;
    using iterator = typename std::vector<Pair>::iterator;
    using const_iterator = typename std::vector<Pair>::const_iterator;

    SerializableDictionaryBase() = default;
    SerializableDictionaryBase(const SerializableDictionaryBase&) = default;
    SerializableDictionaryBase& operator=(const SerializableDictionaryBase&) = default;
    SerializableDictionaryBase(SerializableDictionaryBase&&) noexcept = default;
    SerializableDictionaryBase& operator=(SerializableDictionaryBase&&) noexcept = default;
    virtual ~SerializableDictionaryBase() = default;

    size_t Count() const { return _pairs.size(); }
    bool IsReadOnly() const { return false; }
    // Keys and values in enumeration order (the order of first insertion).
    std::vector<TKey> Keys() const;
    std::vector<TValue> Values() const;

    // Assigns, adding the key when it is new.
    TValue& operator[](const TKey& key);
    // Throws std::out_of_range for a missing key.
    const TValue& At(const TKey& key) const;
    TValue& At(const TKey& key) { return const_cast<TValue&>(std::as_const(*this).At(key)); }
    // Throws std::invalid_argument when the key is present.
    void Add(const TKey& key, TValue value);
    void Add(Pair pair) { Add(pair.first, std::move(pair.second)); }
    bool ContainsKey(const TKey& key) const { return _index.contains(key); }
    bool TryGetValue(const TKey& key, TValue& value) const;
    bool Remove(const TKey& key);
    // The pair forms compare the value too.
    bool Contains(const Pair& pair) const;
    bool Remove(const Pair& pair) { return Contains(pair) && Remove(pair.first); }
    void Clear();

    iterator begin() { return _pairs.begin(); }
    iterator end() { return _pairs.end(); }
    const_iterator begin() const { return _pairs.begin(); }
    const_iterator end() const { return _pairs.end(); }

    // Fills m_keys and m_values from the content; the arrays stay afterwards.
    void OnBeforeSerialize();
    // Replaces the content from m_keys and m_values, a repeated key keeping its later value, then
    // drops the arrays. Missing arrays or arrays of different lengths leave the content as it is.
    void OnAfterDeserialize();

    // The stored form; the names are the persisted field names.
    std::optional<std::vector<TKey>> m_keys;
    std::optional<std::vector<TValueStorage>> m_values;

    // The stored form of the content as it is now, without touching m_keys and m_values.
    struct Stored {
        std::optional<std::vector<TKey>> m_keys;
        std::optional<std::vector<TValueStorage>> m_values;
    };
    Stored Export() const;

protected:
    virtual void SetValue(std::vector<TValueStorage>& storage, int i, const TValue& value) const = 0;
    virtual TValue GetValue(const std::vector<TValueStorage>& storage, int i) const = 0;

private:
    std::vector<Pair> _pairs;
    std::map<TKey, size_t> _index;  // key -> position in _pairs
};

// The usual form: values are stored as they are.
template <typename TKey, typename TValue>
class SerializableDictionary : public SerializableDictionaryBase<TKey, TValue, TValue> {
protected:
    void SetValue(std::vector<TValue>& storage, int i, const TValue& value) const override {
        storage[static_cast<size_t>(i)] = value;
    }
    TValue GetValue(const std::vector<TValue>& storage, int i) const override {
        return storage[static_cast<size_t>(i)];
    }
};

// Serialized through the adapter in serializable_dictionary_json.h, declared here so that a file
// serializing a dictionary without it fails to compile instead of writing a list of pairs.
namespace nlohmann {
template <typename T>
struct adl_serializer<T, std::enable_if_t<std::is_base_of_v<SerializableDictionaryRoot, T>>>;
}  // namespace nlohmann

// ---- Implementation ----------------------------------------------------------------------------

template <typename K, typename V, typename S>
std::vector<K> SerializableDictionaryBase<K, V, S>::Keys() const {
    std::vector<K> out;
    out.reserve(_pairs.size());
    for (const auto& p : _pairs) out.push_back(p.first);
    return out;
}

template <typename K, typename V, typename S>
std::vector<V> SerializableDictionaryBase<K, V, S>::Values() const {
    std::vector<V> out;
    out.reserve(_pairs.size());
    for (const auto& p : _pairs) out.push_back(p.second);
    return out;
}

template <typename K, typename V, typename S>
V& SerializableDictionaryBase<K, V, S>::operator[](const K& key) {
    auto [it, added] = _index.try_emplace(key, _pairs.size());
    if (added) _pairs.emplace_back(key, V{});
    return _pairs[it->second].second;
}

template <typename K, typename V, typename S>
const V& SerializableDictionaryBase<K, V, S>::At(const K& key) const {
    auto it = _index.find(key);
    if (it == _index.end()) throw std::out_of_range("key not in the dictionary");
    return _pairs[it->second].second;
}

template <typename K, typename V, typename S>
void SerializableDictionaryBase<K, V, S>::Add(const K& key, V value) {
    if (ContainsKey(key))
        throw std::invalid_argument("an item with the same key is already in the dictionary");
    _index.emplace(key, _pairs.size());
    _pairs.emplace_back(key, std::move(value));
}

template <typename K, typename V, typename S>
bool SerializableDictionaryBase<K, V, S>::TryGetValue(const K& key, V& value) const {
    auto it = _index.find(key);
    if (it == _index.end()) return false;
    value = _pairs[it->second].second;
    return true;
}

template <typename K, typename V, typename S>
bool SerializableDictionaryBase<K, V, S>::Remove(const K& key) {
    auto it = _index.find(key);
    if (it == _index.end()) return false;
    const size_t at = it->second;
    _index.erase(it);
    _pairs.erase(_pairs.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [k, position] : _index)
        if (position > at) --position;
    return true;
}

template <typename K, typename V, typename S>
bool SerializableDictionaryBase<K, V, S>::Contains(const Pair& pair) const {
    auto it = _index.find(pair.first);
    return it != _index.end() && _pairs[it->second].second == pair.second;
}

template <typename K, typename V, typename S>
void SerializableDictionaryBase<K, V, S>::Clear() {
    _pairs.clear();
    _index.clear();
}

template <typename K, typename V, typename S>
typename SerializableDictionaryBase<K, V, S>::Stored SerializableDictionaryBase<K, V, S>::Export() const {
    Stored stored{std::vector<K>(_pairs.size()), std::vector<S>(_pairs.size())};
    for (size_t i = 0; i < _pairs.size(); ++i) {
        (*stored.m_keys)[i] = _pairs[i].first;
        SetValue(*stored.m_values, static_cast<int>(i), _pairs[i].second);
    }
    return stored;
}

template <typename K, typename V, typename S>
void SerializableDictionaryBase<K, V, S>::OnBeforeSerialize() {
    Stored stored = Export();
    m_keys = std::move(stored.m_keys);
    m_values = std::move(stored.m_values);
}

template <typename K, typename V, typename S>
void SerializableDictionaryBase<K, V, S>::OnAfterDeserialize() {
    if (!m_keys || !m_values || m_keys->size() != m_values->size()) return;
    Clear();
    for (size_t i = 0; i < m_keys->size(); ++i)
        (*this)[(*m_keys)[i]] = GetValue(*m_values, static_cast<int>(i));
    m_keys.reset();
    m_values.reset();
}
