// Tween stage cost: 10,000 running transform tweens updated per frame, and heap allocations
// made by a steady-state frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.h"
#include "platform/animation/tween.h"
#include "platform/core/engine.h"

namespace {

void BM_TweenFrame(benchmark::State& state) {
    const int count = 10000;
    const Ease ease = static_cast<Ease>(state.range(0));
    Engine engine;
    std::vector<Transform*> things;
    for (int i = 0; i < count; ++i) {
        Transform& t = GameObject::Create("thing").transform();
        // Endless yoyo loops keep every tween running for the whole measurement.
        t.DOMove({static_cast<float>(i), 1, 2}, 1.0f).SetEase(ease).SetLoops(-1, LoopType::Yoyo);
        things.push_back(&t);
    }
    engine.RunFrames(3, 1.0 / 60.0);  // past the creation frame and the first starts
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const uint64_t before = alloc_counter::Count();
        engine.Step(1.0 / 60.0);
        allocations += alloc_counter::Count() - before;
        ++frames;
    }
    state.counters["ns_per_tween"] = benchmark::Counter(
        static_cast<double>(frames) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["running"] = Tween::ActiveCount();
}
// The default ease, and a trigonometric one.
BENCHMARK(BM_TweenFrame)
    ->ArgName("ease")
    ->Arg(static_cast<int>(Ease::OutQuad))
    ->Arg(static_cast<int>(Ease::InOutSine))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
