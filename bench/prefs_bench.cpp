// Cost of one committed write and one read of the preference stores, on a data folder on disk
// (under the working directory, not a memory file system).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/core/settings.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"

namespace {

struct Store {
    std::filesystem::path folder = std::filesystem::current_path() / "prefs-bench-data";
    Store() {
        std::filesystem::remove_all(folder);
        Prefs::Open(folder.string());
        Settings::Set("app.deviceId", "bench-device");
        Settings::Set(ObscuredPrefs::SaltSetting, "bench-salt");
    }
    ~Store() {
        Prefs::Close();
        std::filesystem::remove_all(folder);
    }
};

// Writes cycle over 64 keys so the table stays small and each write replaces a row.
std::string KeyOf(int64_t i) { return "key" + std::to_string(i % 64); }

void BM_PrefsSetInt(benchmark::State& state) {
    Store store;
    int64_t i = 0;
    for (auto _ : state) Prefs::SetInt(KeyOf(i), static_cast<int32_t>(i)), ++i;
}
BENCHMARK(BM_PrefsSetInt);

void BM_PrefsSetString(benchmark::State& state) {
    Store store;
    const std::string text(64, 'w');
    int64_t i = 0;
    for (auto _ : state) Prefs::SetString(KeyOf(i++), text);
}
BENCHMARK(BM_PrefsSetString);

void BM_PrefsGetInt(benchmark::State& state) {
    Store store;
    for (int i = 0; i < 64; ++i) Prefs::SetInt(KeyOf(i), i);
    int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Prefs::GetInt(KeyOf(i++)));
}
BENCHMARK(BM_PrefsGetInt);

// The start of a store of 64 values: open, the integrity check of every page, close.
void BM_PrefsOpen(benchmark::State& state) {
    Store store;
    for (int i = 0; i < 64; ++i) Prefs::SetString(KeyOf(i), std::string(64, 'w'));
    Prefs::Close();
    for (auto _ : state) {
        Prefs::Open(store.folder.string());
        Prefs::Close();
    }
}
BENCHMARK(BM_PrefsOpen);

void BM_ObscuredSetInt(benchmark::State& state) {
    Store store;
    int64_t i = 0;
    for (auto _ : state) ObscuredPrefs::SetInt(KeyOf(i), static_cast<int32_t>(i)), ++i;
}
BENCHMARK(BM_ObscuredSetInt);

void BM_ObscuredGetInt(benchmark::State& state) {
    Store store;
    for (int i = 0; i < 64; ++i) ObscuredPrefs::SetInt(KeyOf(i), i);
    int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ObscuredPrefs::GetInt(KeyOf(i++)));
}
BENCHMARK(BM_ObscuredGetInt);

void BM_PrefsSave(benchmark::State& state) {
    Store store;
    int64_t i = 0;
    for (auto _ : state) {
        Prefs::SetInt(KeyOf(i++), 1);
        Prefs::Save();
    }
}
BENCHMARK(BM_PrefsSave);

}  // namespace
BENCHMARK_MAIN();
