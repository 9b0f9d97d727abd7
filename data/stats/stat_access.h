// The typed access both stat stores offer over their dictionary. `Store` provides Stats() and
// NotNumerical<T>(key), the answer to GetMin/GetMax for a type without bounds.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "data/stats/range_stat.h"
#include "data/stats/stat_dictionary.h"

template <typename Store>
class StatAccess {
public:
    // KeyNotFoundError for a missing key, InvalidCastError for another type than the stat's.
    template <typename T>
    static StatResult<T> Get(const std::string& statKey) {
        return Store::Stats().At(statKey).template Get<T>();
    }
    template <typename T>
    static void Set(const std::string& statKey, const T& value) {
        Store::Stats().At(statKey).Set(value);
    }
    // T is int32_t, float or int64_t; a stat of another class than T implies is an
    // InvalidCastError.
    template <typename T>
    static T GetMin(const std::string& statKey) {
        return Bounded<T>(statKey).Min();
    }
    template <typename T>
    static T GetMax(const std::string& statKey) {
        return Bounded<T>(statKey).Max();
    }

protected:
    template <typename T>
    static auto& Bounded(const std::string& statKey) {
        if constexpr (std::is_same_v<T, int32_t>)
            return Cast<IntStat>(statKey);
        else if constexpr (std::is_same_v<T, float>)
            return Cast<FloatStat>(statKey);
        else if constexpr (std::is_same_v<T, int64_t>)
            return Cast<LongStat>(statKey);
        else
            return Store::template NotNumerical<T>(statKey);
    }
    template <typename S>
    static S& Cast(const std::string& statKey) {
        auto* stat = dynamic_cast<S*>(&Store::Stats().At(statKey));
        if (!stat) throw InvalidCastError();
        return *stat;
    }
};
