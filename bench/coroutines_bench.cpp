// The keyed scheduler: the whole life of keyed routines (start, one wait, end) and the cost of
// delayed calls, per routine or call, with allocations.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/core/engine.h"
#include "toolkit/coroutines/coroutine_controller.h"

namespace {

constexpr int kBatch = 10000;

Routine OneWait() { co_yield nullptr; }

std::vector<std::string> Keys(const char* stem) {
    std::vector<std::string> keys;
    for (int i = 0; i < kBatch; ++i) keys.push_back(stem + std::to_string(i));
    return keys;
}

// Frames until every tracked routine has left the table.
void RunUntilIdle(Engine& engine) {
    while (!CoroutineController::Coroutines().empty()) engine.Step(0.125);
}

void Report(benchmark::State& state, uint64_t allocsBefore) {
    const double items = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ns_per_item"] =
        benchmark::Counter(items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_item"] = static_cast<double>(alloc_counter::Count() - allocsBefore) / items;
}

// Start 10,000 keyed routines, run them through their one wait and their end.
void BM_KeyedRoutineLife(benchmark::State& state) {
    Engine engine;
    const auto keys = Keys("routine");
    const uint64_t before = alloc_counter::Count();
    for (auto _ : state) {
        for (const std::string& key : keys) CoroutineController::StartCoroutine(OneWait(), key);
        RunUntilIdle(engine);
    }
    Report(state, before);
}
BENCHMARK(BM_KeyedRoutineLife)->Unit(benchmark::kMillisecond);

// Only the start calls, for the share of the life they take.
void BM_KeyedRoutineStart(benchmark::State& state) {
    Engine engine;
    const auto keys = Keys("routine");
    uint64_t allocs = 0;
    for (auto _ : state) {
        const uint64_t before = alloc_counter::Count();
        for (const std::string& key : keys) CoroutineController::StartCoroutine(OneWait(), key);
        allocs += alloc_counter::Count() - before;
        state.PauseTiming();
        RunUntilIdle(engine);
        state.ResumeTiming();
    }
    const double items = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ns_per_item"] =
        benchmark::Counter(items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_item"] = static_cast<double>(allocs) / items;
}
BENCHMARK(BM_KeyedRoutineStart)->Unit(benchmark::kMillisecond);

// 10,000 delayed calls of zero real seconds, scheduled and fired in the next frame.
void BM_DelayedCallUntracked(benchmark::State& state) {
    Engine engine;
    int fired = 0;
    const uint64_t before = alloc_counter::Count();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) CoroutineController::DoAfterGivenTime(0.0f, [&fired] { ++fired; });
        engine.Step(0.125);
    }
    Report(state, before);
    if (fired != state.iterations() * kBatch) state.SkipWithError("not every call fired");
}
BENCHMARK(BM_DelayedCallUntracked)->Unit(benchmark::kMillisecond);

// The same with a key each: a tracked routine behind every call.
void BM_DelayedCallKeyed(benchmark::State& state) {
    Engine engine;
    const auto keys = Keys("call");
    int fired = 0;
    const uint64_t before = alloc_counter::Count();
    for (auto _ : state) {
        for (const std::string& key : keys)
            CoroutineController::DoAfterGivenTime(
                0.0f, [&fired] { ++fired; }, key);
        RunUntilIdle(engine);
    }
    Report(state, before);
    if (fired != state.iterations() * kBatch) state.SkipWithError("not every call fired");
}
BENCHMARK(BM_DelayedCallKeyed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
