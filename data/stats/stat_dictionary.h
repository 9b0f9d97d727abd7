// The stats of a game by key, in insertion order (the order the store loads, seeds and saves
// them). Replacing a stat keeps its place.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/stats/base_stat.h"

// A key that is not in the dictionary.
class KeyNotFoundError : public std::out_of_range {
public:
    explicit KeyNotFoundError(const std::string& key)
        : std::out_of_range("The given key '" + key + "' was not present in the dictionary.") {}
};

class StatDictionary {
public:
    using Entry = std::pair<std::string, std::unique_ptr<BaseStat>>;

    StatDictionary() = default;
    StatDictionary(const StatDictionary&) = delete;
    StatDictionary& operator=(const StatDictionary&) = delete;

    // Throws std::invalid_argument when the key is present or the stat is null.
    void Add(std::string key, std::unique_ptr<BaseStat> stat) {
        if (!stat) throw std::invalid_argument("stat \"" + key + "\" is null");
        if (ContainsKey(key))
            throw std::invalid_argument("stat \"" + key + "\" is already in the dictionary");
        _index.emplace(key, _entries.size());
        _entries.emplace_back(std::move(key), std::move(stat));
    }
    template <typename S, typename... Args>
    S& Emplace(std::string key, Args&&... args) {
        auto stat = std::make_unique<S>(std::forward<Args>(args)...);
        S& made = *stat;
        Add(std::move(key), std::move(stat));
        return made;
    }
    // Puts a new stat in the place of the one under the key; the old object is destroyed, so its
    // listeners are not carried over. Throws KeyNotFoundError.
    void Replace(const std::string& key, std::unique_ptr<BaseStat> stat) {
        if (!stat) throw std::invalid_argument("stat \"" + key + "\" is null");
        _entries[IndexOf(key)].second = std::move(stat);
    }

    bool ContainsKey(const std::string& key) const { return _index.contains(key); }
    // Throws KeyNotFoundError.
    BaseStat& At(const std::string& key) const { return *_entries[IndexOf(key)].second; }
    size_t Count() const { return _entries.size(); }
    const std::string& KeyAt(size_t i) const { return _entries.at(i).first; }

    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    std::vector<Entry> _entries;
    std::map<std::string, size_t, std::less<>> _index;

    size_t IndexOf(const std::string& key) const {
        auto it = _index.find(key);
        if (it == _index.end()) throw KeyNotFoundError(key);
        return it->second;
    }
};
