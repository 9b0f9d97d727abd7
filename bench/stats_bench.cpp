// Cost of the stat store's save pass (5 dirty stats written to the obscured store on disk) and of
// a typed read of each stat kind.
#include <benchmark/benchmark.h>

#include <climits>
#include <filesystem>
#include <string>

#include "data/stats/bool_stat.h"
#include "data/stats/date_stat.h"
#include "data/stats/list_stat.h"
#include "data/stats/player_stats.h"
#include "data/stats/string_stat.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/storage/prefs.h"

namespace {

// One store for the whole program: PlayerStats is process-wide.
struct Store {
    std::filesystem::path folder = std::filesystem::current_path() / "stats-bench-data";
    StatDictionary stats;
    // The folder is emptied before Prefs opens it, so no values from an earlier run are found. The
    // settings and all stats are in place before PlayerStats is initialized.
    Store() {
        std::filesystem::remove_all(folder);
        Prefs::Open(folder.string());
        Settings::Set("app.deviceId", "bench-device");
        Settings::Set("prefs.obscuredSalt", "bench-salt");
        stats.Emplace<IntStat>("coins", 0, INT_MAX);
        stats.Emplace<IntStat>("level", 1, INT_MAX);
        stats.Emplace<LongStat>("ticks", 0, INT64_MAX);
        stats.Emplace<FloatStat>("volume", 0.0f, 1.0f);
        stats.Emplace<BoolStat>("vibration", true);
        stats.Emplace<StringStat>("weapons", "1:-1");
        stats.Add("lastSeen", std::make_unique<DateStat>());
        stats.Emplace<ListStat<int32_t>>("unlocked", "[1,2,3]");
        PlayerStats::Initialize(stats);
    }
};

// The first call builds the store and later calls return the same one. Each benchmark calls it
// before its timed loop to keep that cost out of the result. Values carry over from one benchmark
// to the next.
Store& TheStore() {
    static Store store;
    return store;
}

// Each pass gives the five stats new values, so that there is something to save. With i = 2, coins
// is 2, level 3, vibration true, weapons "1:-1,3:2", and the first element of unlocked is 2.
void BM_SavePassFiveDirty(benchmark::State& state) {
    TheStore();
    int32_t i = 0;
    for (auto _ : state) {
        // Building the strings and setting the stats happens off the clock; only the save is
        // timed.
        state.PauseTiming();
        ++i;
        PlayerStats::Set("coins", i);
        PlayerStats::Set("level", i + 1);
        PlayerStats::Set("vibration", i % 2 == 0);
        PlayerStats::Set<std::string>("weapons", "1:-1,3:" + std::to_string(i));
        PlayerStats::Get<ObservableList<int32_t>>("unlocked").Set(0, i);
        state.ResumeTiming();
        PlayerStats::SaveDirtyStats();
    }
}
BENCHMARK(BM_SavePassFiveDirty);

void BM_SavePassNothingDirty(benchmark::State& state) {
    TheStore();
    // Saves whatever an earlier benchmark or the set-up left dirty, so the timed passes find
    // nothing to write.
    PlayerStats::SaveDirtyStats();
    for (auto _ : state) PlayerStats::SaveDirtyStats();
}
BENCHMARK(BM_SavePassNothingDirty);

// T must be the value type of the stat stored under key, as in the pairs below: DateTime for the
// DateStat, for example.
template <typename T>
void BM_Get(benchmark::State& state, const char* key) {
    TheStore();
    for (auto _ : state) benchmark::DoNotOptimize(PlayerStats::Get<T>(key));
}
void BM_GetInt(benchmark::State& s) { BM_Get<int32_t>(s, "coins"); }
void BM_GetLong(benchmark::State& s) { BM_Get<int64_t>(s, "ticks"); }
void BM_GetFloat(benchmark::State& s) { BM_Get<float>(s, "volume"); }
void BM_GetBool(benchmark::State& s) { BM_Get<bool>(s, "vibration"); }
void BM_GetString(benchmark::State& s) { BM_Get<std::string>(s, "weapons"); }
void BM_GetDate(benchmark::State& s) { BM_Get<DateTime>(s, "lastSeen"); }
BENCHMARK(BM_GetInt);
BENCHMARK(BM_GetLong);
BENCHMARK(BM_GetFloat);
BENCHMARK(BM_GetBool);
BENCHMARK(BM_GetString);
BENCHMARK(BM_GetDate);

void BM_GetList(benchmark::State& state) {
    TheStore();
    // Taking the address times the lookup alone, without copying the list.
    for (auto _ : state) benchmark::DoNotOptimize(&PlayerStats::Get<ObservableList<int32_t>>("unlocked"));
}
BENCHMARK(BM_GetList);

}  // namespace
BENCHMARK_MAIN();
