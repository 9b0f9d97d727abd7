// The in-memory twin of PlayerStats: the same typed access to a dictionary of stats, never stored.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include <stdexcept>

#include "data/stats/stat_access.h"

class TempStats : public StatAccess<TempStats> {
public:
    TempStats() = delete;

    // Keeps a reference to the dictionary, which must outlive its use here.
    static void Initialize(StatDictionary& stats) { s_stats = &stats; }

private:
    friend class StatAccess<TempStats>;
    static inline StatDictionary* s_stats = nullptr;

    static StatDictionary& Stats() {
        if (!s_stats) throw std::logic_error("TempStats is used before Initialize");
        return *s_stats;
    }
    // Bounds of a type without them: a missing key is reported as such first.
    template <typename T>
    [[noreturn]] static IntStat& NotNumerical(const std::string& statKey) {
        Stats().At(statKey);
        throw InvalidCastError();
    }
};
