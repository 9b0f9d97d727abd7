// Frames of the demo scene and of a 40-figure crowd (440 capsules on a field): headless (null
// renderer: the frame is gathered, nothing drawn) and through the window backend at 540x960
// (SDL's offscreen driver, Mesa llvmpipe). The render stage's CPU time is the main thread's
// CPU clock across the engine's render stage.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <memory>

#include "alloc_counter.h"
#include "app/scenes/crowd_scene.h"
#include "app/scenes/demo_scene.h"
#include "isolated.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace {

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Render stages run in the order they were added: one before the renderer's, one after.
struct RenderStageClock {
    double started = 0, total = 0;
    void Before() { started = ThreadSeconds(); }
    void After() { total += ThreadSeconds() - started; }
};

std::unique_ptr<RenderSystem> MakeRenderer(IsolatedRun& run, bool gl) {
    if (!gl) return std::make_unique<RenderSystem>();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    try {
        return std::make_unique<RenderSystem>(RenderDefinition{
            .backend = RenderBackendKind::OpenGL, .windowWidth = 540, .windowHeight = 960, .hidden = true});
    } catch (const RenderError& e) {
        run.Skip(e.what());
        return nullptr;
    }
}

// Each run in a process of its own (bench/isolated.h), with a window of its own.
template <typename Build>
void RunFrames(benchmark::State& state, bool gl, Build&& build) {
    RunIsolated(state, [&](IsolatedRun& run) {
        Engine engine;
        RenderStageClock clock;
        engine.AddStage(FrameStage::Render, [&] { clock.Before(); });
        std::unique_ptr<RenderSystem> render = MakeRenderer(run, gl);
        if (!render) return;
        engine.AddStage(FrameStage::Render, [&] { clock.After(); });
        engine.LoadScene(build);
        engine.RunFrames(30);  // bodies settle, particles fill, GPU meshes uploaded
        clock.total = 0;
        const uint64_t before = alloc_counter::Count();
        run.Time([&] {
            for (int64_t i = 0; i < run.iterations; ++i) engine.Step(1.0 / 60.0);
        });
        const auto n = static_cast<double>(std::max<int64_t>(run.iterations, 1));
        run.counters["allocs_per_frame"] = static_cast<double>(alloc_counter::Count() - before) / n;
        run.counters["render_cpu_ms"] = clock.total * 1000.0 / n;
        run.counters["draw_calls"] = static_cast<double>(render->Stats().drawCalls);
        run.counters["world_draw_calls"] = static_cast<double>(render->Stats().worldDrawCalls);
    });
}

void BM_HeadlessDemoFrame(benchmark::State& state) {
    RunFrames(state, false, [] { BuildDemoScene(); });
}
BENCHMARK(BM_HeadlessDemoFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GlDemoFrame540x960(benchmark::State& state) {
    RunFrames(state, true, [] { BuildDemoScene(); });
}
BENCHMARK(BM_GlDemoFrame540x960)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HeadlessCrowdFrame(benchmark::State& state) {
    RunFrames(state, false, [] { BuildCrowdScene(); });
}
BENCHMARK(BM_HeadlessCrowdFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GlCrowdFrame540x960(benchmark::State& state) {
    RunFrames(state, true, [] { BuildCrowdScene(); });
}
BENCHMARK(BM_GlCrowdFrame540x960)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
