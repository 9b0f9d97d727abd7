// The persistent stat store: loads every stat of the game's dictionary from the obscured
// preference store at boot (seeding the defaults that are not stored yet), and from then on
// writes the changed ("dirty") stats every 15 real seconds, when the application pauses and when
// it quits. Main thread only; all static, one store per process.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "data/stats/custom_stat_exception.h"
#include "data/stats/stat_access.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "toolkit/utils/kes_log.h"

class PlayerStats : public StatAccess<PlayerStats> {
public:
    PlayerStats() = delete;

    static constexpr int SaveIntervalSeconds = 15;

    // Keeps (and from now on changes) the very dictionary given, which must live as long as the
    // process: each stored stat replaces its default there. Starts the save routine on the keyed
    // scheduler and the pause/quit saves. A stored value that fails authentication (edited or
    // damaged) reads as missing: the default is kept, stored again and the case logged.
    static void Initialize(StatDictionary& stats);

    static bool HasStat(const std::string& statKey);
    // Get, Set, GetMin and GetMax come from StatAccess; a change is written by the next save
    // pass, pause or quit, not at once. GetMin/GetMax of a type without bounds raise
    // CustomStatException.

    // Writes every dirty stat in one commit and marks them clean, so a killed process keeps the
    // pass whole or not at all; touches no storage when nothing is dirty. A commit the disk cannot
    // take is kept whole in the store's memory and written by a later pass (Prefs::Flush); an
    // error that throws PrefsError leaves every stat of the pass dirty.
    static void SaveDirtyStats();

    // Follow the passes (crash tests, tools): `Saving` is raised inside the commit of a pass that
    // writes, after its writes, so the stats read then are what the commit keeps; `Saved` after
    // every pass that did not fail, one with nothing to write included.
    static inline Event<> Saving;
    static inline Event<> Saved;

    // "PlayerStats", minimum level Info.
    static KesLog& Log();

private:
    static inline StatDictionary* s_stats = nullptr;
    static inline bool s_savesStarted = false;

    friend class PlayerStatsSaver;
    friend class StatAccess<PlayerStats>;

    static StatDictionary& Stats();
    static void PopulateFromPreferences(const std::string& statKey);
    template <typename T>
    static T LoadValueFromPreferences(const std::string& statKey, const T& fallback);
    static void SaveToPreferences(const std::string& statKey, const StatType& type);
    static Routine SavePlayerStatsCoroutine(int waitTime);
    // The periodic, pause and quit saves: a storage failure is logged and the stats stay dirty
    // for the next attempt, so one failed write never ends saving. `sync` also makes the writes
    // safe from a power loss (the pause and quit saves; the process may not come back).
    static void SaveWithoutThrowing(const char* moment, bool sync = false);
    static void StartSaves();

    template <typename T>
    [[noreturn]] static IntStat& NotNumerical(const std::string&) {
        throw CustomStatException(StatType::Of<T>());
    }
};
