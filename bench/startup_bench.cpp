// Start-up to the first playable frame: from an empty engine to the frame in which the first
// level has started (the in-game panel open, the weapon held; the cover clears over it), on the
// real clock against gm-server on loopback and a fresh data folder, as the player boots. One
// measurement a process (the toolkit's facades are process-wide): run it a few times.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/in_game_controller.h"
#include "game/scene/game_scene.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/device/screen.h"
#include "platform/render/render.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_controller_base.h"

// Handed to posix_spawn below, so gm-server runs with the same environment as the benchmark.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Fractional milliseconds: a duration of 1500 microseconds gives 1.5, not 1.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// gm-server on a free port with the shipped config; stopped with the benchmark.
struct Server {
    pid_t pid = -1;
    int port = 0;
    // Returns only once the server has printed its port, so the caller can build the gm.url
    // setting from it straight away. A failed pipe, a failed spawn or a server that ends without
    // announcing a port aborts the process.
    explicit Server(const fs::path& folder) {
        int out[2];
        if (pipe(out) != 0) std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string db = (folder / "gm.db").string(), errors = (folder / "gm.err").string();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT, 0644);
        std::vector<std::string> args = {
            GM_SERVER_BINARY, "--config", GAME_CONFIG_DIR "/gm-server.json", "--db", db, "--port", "0"};
        // The pointers refer to the strings inside args, so args must stay unchanged and alive
        // until posix_spawn returns. The list ends with a null pointer, as exec requires.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, GM_SERVER_BINARY, &actions, nullptr, argv.data(), environ) != 0) std::abort();
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up its copy of the write end. While it held one, fgets would never see
        // end of file and would hang if the server exited early.
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char line[256];
        while (fgets(line, sizeof line, lines))
            if (std::sscanf(line, "listening on 127.0.0.1:%d", &port) == 1) break;
        fclose(lines);
        if (port == 0) std::abort();
    }
    ~Server() {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

void BM_StartUpToFirstPlayableFrame(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("startup-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    Server server(folder);
    // The file is loaded first, so the per-run values set after it are the ones that stand.
    Settings::Load(GAME_CONFIG_DIR "/game.json");
    Settings::Set("data.dir", (folder / "data").string());
    Settings::Set("assets.dir", GAME_ASSETS_DIR);
    Settings::Set("gm.url", "http://127.0.0.1:" + std::to_string(server.port));
    for (auto _ : state) {
        bool started = false;
        // Subscribed before the engine exists, so a start cannot be missed.
        InGameController::GameStarted.Subscribe([&] { started = true; });
        const Clock::time_point t0 = Clock::now();
        // A gmReady equal to the default time point means "not seen yet"; the loop replaces it
        // once.
        Clock::time_point built, gmReady{};
        int frames = 0;
        {
            Engine engine({.clock = std::make_shared<SteadyClock>()});
            Screen::SetResolution(Screen::Width(), Screen::Height(), false);  // as the headless player does
            RenderSystem render;
            engine.LoadScene([] { BuildGameScene({.seed = 1}); });
            built = Clock::now();
            // The flag and the limit are checked between frames, so the result includes the whole
            // frame in which the level started. The ten seconds count from t0 and so include
            // building the scene.
            while (!started && Clock::now() - t0 < std::chrono::seconds(10)) {
                engine.Frame();
                ++frames;
                if (gmReady == Clock::time_point{} && KesGmControllerBase::IsInitialized())
                    gmReady = Clock::now();
            }
            const Clock::time_point playable = Clock::now();
            // Manual time is in seconds: a start-up of 1.5 s is reported here as 1.5 and in
            // startup_ms as 1500. Taking it inside the block leaves the teardown of renderer and
            // engine out of the result.
            state.SetIterationTime(std::chrono::duration<double>(playable - t0).count());
            state.counters["startup_ms"] = Ms(playable - t0);
            state.counters["scene_built_ms"] = Ms(built - t0);
            state.counters["gm_ready_ms"] = Ms(gmReady - t0);
            state.counters["frames"] = frames;
            state.counters["online"] = KesGm::IsInitialized() ? 1 : 0;
        }
        // A timeout is reported as an error, so its roughly ten seconds do not pass for a
        // measurement.
        if (!started) state.SkipWithError("the first level did not start within 10 s");
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace

// Without the fixed count the library would choose its own number of iterations, and UseManualTime
// makes it report the value given to SetIterationTime.
BENCHMARK(BM_StartUpToFirstPlayableFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
