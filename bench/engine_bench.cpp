// Frame cost of many behaviours and many routines, and allocations in a steady-state frame.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "platform/core/engine.h"

namespace {

struct Empty : Behaviour {
    void Update() override {}
};

// Runs frames and reports time per item and allocations per frame.
void RunFrames(benchmark::State& state, Engine& engine, int items) {
    engine.RunFrames(3);  // warm up: starts, list growth
    const uint64_t before = alloc_counter::Count();
    int64_t frames = 0;
    for (auto _ : state) {
        engine.Step(1.0 / 60.0);
        ++frames;
    }
    const double allocs = static_cast<double>(alloc_counter::Count() - before);
    state.counters["ns_per_item"] = benchmark::Counter(
        static_cast<double>(frames) * items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = allocs / static_cast<double>(std::max<int64_t>(frames, 1));
}

void BM_FrameOfBehaviours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    for (int i = 0; i < n; ++i) GameObject::Create("b").AddComponent<Empty>();
    RunFrames(state, engine, n);
}
BENCHMARK(BM_FrameOfBehaviours)->Arg(10000);

struct Host : Behaviour {};

Routine EveryFrame() {
    for (;;) co_yield nullptr;
}

void BM_FrameOfRoutines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    auto& host = GameObject::Create("host").AddComponent<Host>();
    for (int i = 0; i < n; ++i) host.StartCoroutine(EveryFrame());
    RunFrames(state, engine, n);
}
BENCHMARK(BM_FrameOfRoutines)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
