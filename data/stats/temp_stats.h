// The in-memory twin of PlayerStats: the same typed access to a dictionary of stats, never stored.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "data/stats/range_stat.h"
#include "data/stats/stat_dictionary.h"

class TempStats {
public:
    TempStats() = delete;

    // Keeps a reference to the dictionary, which must outlive its use here.
    static void Initialize(StatDictionary& stats) { s_stats = &stats; }

    template <typename T>
    static StatResult<T> Get(const std::string& statKey) {
        return Stats().At(statKey).template Get<T>();
    }
    template <typename T>
    static void Set(const std::string& statKey, const T& value) {
        Stats().At(statKey).Set(value);
    }
    // T is int32_t, float or int64_t; InvalidCastError for another T or another kind of stat.
    template <typename T>
    static T GetMin(const std::string& statKey) {
        return Bounded<T>(statKey).Min();
    }
    template <typename T>
    static T GetMax(const std::string& statKey) {
        return Bounded<T>(statKey).Max();
    }

private:
    static inline StatDictionary* s_stats = nullptr;

    static StatDictionary& Stats() {
        if (!s_stats) throw std::logic_error("TempStats is used before Initialize");
        return *s_stats;
    }
    template <typename T>
    static auto& Bounded(const std::string& statKey) {
        if constexpr (std::is_same_v<T, int32_t>) return Cast<IntStat>(statKey);
        else if constexpr (std::is_same_v<T, float>) return Cast<FloatStat>(statKey);
        else if constexpr (std::is_same_v<T, int64_t>) return Cast<LongStat>(statKey);
        else return Throw(statKey);
    }
    template <typename S>
    static S& Cast(const std::string& statKey) {
        auto* stat = dynamic_cast<S*>(&Stats().At(statKey));
        if (!stat) throw InvalidCastError();
        return *stat;
    }
    [[noreturn]] static IntStat& Throw(const std::string& statKey) {
        Stats().At(statKey);  // a missing key is reported as such first
        throw InvalidCastError();
    }
};
