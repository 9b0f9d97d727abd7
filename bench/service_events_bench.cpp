// Cost of one recorded SDK call (the log line, the JSON line, and opening, writing and closing
// the events file), on a data folder on disk under the working directory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/services/analytics_sdk.h"

namespace {

struct DataFolder {
    std::filesystem::path folder = std::filesystem::current_path() / "service-events-bench-data";
    DataFolder() {
        std::filesystem::remove_all(folder);
        Settings::Set("data.dir", folder.string());
        Log::SetStderr(false);
    }
    ~DataFolder() {
        Log::SetStderr(true);
        std::filesystem::remove_all(folder);
    }
};

void BM_DesignEventRecorded(benchmark::State& state) {
    DataFolder data;
    for (auto _ : state)
        GameAnalyticsSdk::NewDesignEvent("ATTCustomOverlay:AbTestId_5:AbTestGroup_1:Result_Allow");
}
BENCHMARK(BM_DesignEventRecorded);

void BM_CustomEventWithSixParametersRecorded(benchmark::State& state) {
    DataFolder data;
    const AnalyticsParameters parameters{{"AbTestId", 5},
                                         {"AbTestGroup", 1},
                                         {"Result", std::string("Allow")},
                                         {"AtStart", std::string("True")},
                                         {"IsInitial", std::string("False")},
                                         {"Count", 3}};
    for (auto _ : state) EngineAnalytics::CustomEvent("ATTCustomOverlay", parameters);
}
BENCHMARK(BM_CustomEventWithSixParametersRecorded);

}  // namespace
BENCHMARK_MAIN();
