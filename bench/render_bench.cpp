// A frame of the demo scene: headless (null renderer: the frame is gathered, nothing drawn)
// and through the window backend at 540x960 (SDL's offscreen driver, Mesa llvmpipe).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>

#include "alloc_counter.h"
#include "app/scenes/demo_scene.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace {

void RunDemoFrames(benchmark::State& state, Engine& engine) {
    engine.RunFrames(30);  // bodies settle, particles fill, GPU meshes uploaded
    const uint64_t before = alloc_counter::Count();
    int64_t frames = 0;
    for (auto _ : state) {
        engine.Step(1.0 / 60.0);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(alloc_counter::Count() - before) /
                                         static_cast<double>(std::max<int64_t>(frames, 1));
}

void BM_HeadlessDemoFrame(benchmark::State& state) {
    Engine engine;
    RenderSystem render;
    engine.LoadScene([] { BuildDemoScene(); });
    RunDemoFrames(state, engine);
}
BENCHMARK(BM_HeadlessDemoFrame)->Unit(benchmark::kMicrosecond);

void BM_GlDemoFrame540x960(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine engine;
    std::unique_ptr<RenderSystem> render;
    try {
        render = std::make_unique<RenderSystem>(RenderDefinition{
            .backend = RenderBackendKind::OpenGL, .windowWidth = 540, .windowHeight = 960, .hidden = true});
    } catch (const RenderError& e) {
        state.SkipWithError(e.what());
        return;
    }
    engine.LoadScene([] { BuildDemoScene(); });
    RunDemoFrames(state, engine);
}
BENCHMARK(BM_GlDemoFrame540x960)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
