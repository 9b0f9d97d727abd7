// The player: the engine with a scene-building function, in a window (SDL2 + OpenGL) or
// headless (null renderer, manual clock). Until the game exists it plays the demo scene.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/scenes/scene_catalog.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/device/frame_pacer.h"
#include "platform/device/screen.h"
#include "platform/render/render.h"
#include "toolkit/utils/kes_log.h"

namespace {

constexpr const char* kUsage =
    "usage: game [--headless] [--autoplay] [--frames=N] [--screenshot=PATH] [--screenshot-frame=N]\n"
    "            [--width=W] [--height=H] [--data=DIR] [--log-level=debug|log|warning|error]\n"
    "            [--scene=NAME] [--config=FILE] [--section.key=value ...]\n";

struct Options {
    bool headless = false;
    bool autoplay = false;
    std::optional<int> frames;
    std::string screenshot;
    std::optional<int> screenshotFrame;
    int width = 0, height = 0;
    std::string logLevel = "log";
    std::string scene;  // the catalog's first when empty
    std::string config = GAME_CONFIG_DIR "/game.json";
};

int ParseCount(const std::string& arg, size_t prefix) {
    char* end = nullptr;
    const long value = std::strtol(arg.c_str() + prefix, &end, 10);
    if (!end || *end != '\0' || value < 0 || value > 1'000'000'000)
        throw std::invalid_argument("bad number in " + arg);
    return static_cast<int>(value);
}

Options ReadOptions(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto starts = [&](const char* p) { return a.rfind(p, 0) == 0; };
        if (a == "--headless")
            o.headless = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (starts("--frames="))
            o.frames = ParseCount(a, 9);
        else if (starts("--screenshot-frame="))
            o.screenshotFrame = ParseCount(a, 19);
        else if (starts("--screenshot="))
            o.screenshot = a.substr(13);
        else if (starts("--width="))
            o.width = ParseCount(a, 8);
        else if (starts("--height="))
            o.height = ParseCount(a, 9);
        else if (starts("--data="))
            Settings::Set("data.dir", a.substr(7));
        else if (starts("--log-level="))
            o.logLevel = a.substr(12);
        else if (starts("--scene="))
            o.scene = a.substr(8);
        else if (starts("--config="))
            o.config = a.substr(9);
        else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else {
            throw std::invalid_argument("unknown option " + a + "\n" + kUsage);
        }
    }
    if (o.logLevel != "debug" && o.logLevel != "log" && o.logLevel != "warning" && o.logLevel != "error")
        throw std::invalid_argument("unknown log level " + o.logLevel);
    return o;
}

// The engine log goes to stderr from the chosen level up; "debug" also turns KesLog's debug lines on.
void ApplyLogLevel(const std::string& level) {
    if (level == "debug") KesLog::SetDebugModeOn(true);
    const LogType least = level == "error"     ? LogType::Error
                          : level == "warning" ? LogType::Warning
                                               : LogType::Log;
    Log::SetStderr(false);
    Log::MessageLogged.Subscribe([least](LogType type, const std::string& text) {
        if (static_cast<int>(type) >= static_cast<int>(least)) std::fprintf(stderr, "%s\n", text.c_str());
    });
}

// Headless: the manual clock at the target frame rate (60 when unset), a progress line per
// second of game time.
int RunHeadless(Engine& engine, RenderSystem& render, const Options& o) {
    const int frames = o.frames.value_or(600);
    const int fps = Application::TargetFrameRate() > 0 ? Application::TargetFrameRate() : 60;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 1; i <= frames && !engine.QuitRequested(); ++i) {
        if (!o.screenshot.empty() && i == o.screenshotFrame.value_or(frames))
            render.RequestScreenshot(o.screenshot);
        render.PollEvents();
        engine.Step(1.0 / fps);
        if (i % fps == 0) {
            const double real =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::printf("frame %d, %.1f s of game time, %.0f frames per real second\n", i,
                        Time::TimeSinceStart(), real > 0 ? i / real : 0.0);
            std::fflush(stdout);
        }
    }
    return 0;
}

int RunWindow(Engine& engine, RenderSystem& render, const Options& o) {
    for (int i = 1; !engine.QuitRequested() && (!o.frames || i <= *o.frames); ++i) {
        const auto frameStart = std::chrono::steady_clock::now();
        if (!o.screenshot.empty() && i == o.screenshotFrame.value_or(o.frames.value_or(60)))
            render.RequestScreenshot(o.screenshot);
        render.PollEvents();
        engine.Frame();
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
        const double wait = FrameWaitSeconds(took, Application::TargetFrameRate(), Screen::VSyncCount());
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    return 0;
}

int Play(const Options& o, const std::function<void()>& buildScene) {
    // Pixels without a display come from SDL's offscreen driver (EGL, Mesa's software GL).
    const bool wantsPixels = !o.headless || !o.screenshot.empty();
    if (o.headless && wantsPixels) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::shared_ptr<Clock> clock;
    if (!o.headless) clock = std::make_shared<SteadyClock>();
    Engine engine({.clock = clock});
    RenderSystem render({.backend = wantsPixels ? RenderBackendKind::OpenGL : RenderBackendKind::Null,
                         .windowWidth = o.width,
                         .windowHeight = o.height,
                         .hidden = o.headless});
    // Sound in a window only; M mutes it.
    AudioSystem audio(
        {.backend = o.headless ? AudioBackendKind::None : AudioBackendKind::Mixer, .muteKey = KeyCode::M});
    engine.LoadScene(buildScene);
    if (o.autoplay) Log::Plain("autoplay: this scene has nothing to play yet; it runs on its own");
    const int code = o.headless ? RunHeadless(engine, render, o) : RunWindow(engine, render, o);
    std::printf("ran %lld frames, %.2f s of game time\n", static_cast<long long>(Time::FrameCount()),
                Time::TimeSinceStart());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args = Settings::ParseCommandLine(argc, argv);
        const Options options = ReadOptions(args);
        Settings::LoadIfExists(options.config);
        if (std::string file = Settings::GetString("log.file"); !file.empty()) Log::SetFile(file);
        KesLog::ApplySettings();
        ApplyLogLevel(options.logLevel);
        const SceneEntry* scene = options.scene.empty() ? &SceneCatalog().front() : FindScene(options.scene);
        if (!scene) throw std::invalid_argument("unknown scene " + options.scene);
        return Play(options, scene->build);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "game: %s\n", e.what());
        return 1;
    }
}
