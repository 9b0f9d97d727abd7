// The player: the engine with a scene from the catalog, in a window (SDL2 + OpenGL) or headless
// (null renderer, manual clock). Settings come from the shipped config/game.json, a --config file
// laid over it, GAME_* environment variables and the command line.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "app/backend_watch.h"
#include "app/command_line.h"
#include "app/run_journal.h"
#include "app/scenes/scene_catalog.h"
#include "app/startup_hooks.h"
#include "app/window_figures.h"
#include "game/scene/bot_finger.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/program_paths.h"
#include "platform/core/resources.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/device/screen.h"
#include "platform/device/window_loop.h"
#include "platform/net/http.h"
#include "platform/render/render.h"
#include "platform/storage/prefs.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/utils/kes_log.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHeadlessFrames = 600;
constexpr int kWindowScreenshotFrame = 60;  // a window run without --frames shoots at this frame
constexpr int kMaxFrames = 1'000'000'000;
constexpr double kNetworkWaitSeconds = 30;  // headless: the longest a frame waits for answers
// After the bot's last level: the longest the run goes on for the reports still waiting to be
// sent (two of their retries), in real seconds.
constexpr double kDrainSeconds = 20;
// Off: headless frames follow each other without waiting for answers, as a window's do, and the
// run ends with its longest frame while requests were outstanding (fault tests).
constexpr const char* kWaitForNetworkSetting = "headless.waitForNetwork";

struct Options {
    bool headless = false;
    int autoplayLevels = 0;  // -1: no limit
    std::optional<int> frames;
    std::string screenshot;
    std::optional<int> screenshotFrame;
    int width = 0, height = 0;  // 0: the settings'
    std::string dataDir;
    std::optional<uint32_t> seed;
    std::string gmUrl;
    std::string logLevel = "info";
    std::string scene;
    std::string config;  // empty: the shipped one
    bool listSettings = false;
};

// A run that cannot go on; main prints the message and leaves with exit code 1.
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// SIGTERM and SIGINT end the run at the next frame, with the quit moment's save; the handler
// only notes the signal.
volatile std::sig_atomic_t s_stopSignal = 0;

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = [](int signal) { s_stopSignal = signal; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool StopSignalled() { return s_stopSignal != 0; }

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// When a run ends of itself: once the bot has played its levels, the application pauses (its
// pause moment reports the session time so far and saves, as a phone's going to the
// background does) and the run goes on until nothing waits to be sent (requests in flight,
// reports kept to send), for at most kDrainSeconds on the clock given, so what the run owes the
// backend arrives when it can; what is still waiting then stays stored for the next start.
class RunEnd {
public:
    RunEnd(Engine& engine, std::function<double()> seconds)
        : _engine(engine), _bot(FindObjectOfType<BotFinger>()), _seconds(std::move(seconds)) {}

    bool Due() {
        if (!_bot || !_bot->Done()) return false;
        const double now = _seconds();
        if (!_since) {
            _since = now;
            _engine.SetPaused(true);
        }
        const bool waiting = Http::InFlight() > 0 || KesGm::HasUnsentReports();
        if (!waiting) return true;
        if (now - *_since < kDrainSeconds) return false;
        Log::Warning(fmt::format("reports still waiting to be sent after {:g} s; the next start sends them",
                                 kDrainSeconds));
        return true;
    }

private:
    Engine& _engine;
    ObjectPtr<BotFinger> _bot;
    std::function<double()> _seconds;
    std::optional<double> _since;
};

// The quit moment (the final save) for a run that ends, whatever ended it.
void EndRun(Engine& engine) {
    if (StopSignalled())
        Log::Plain(std::string(s_stopSignal == SIGINT ? "SIGINT" : "SIGTERM") +
                   ": the run ends with its final save");
    engine.Quit();
}

std::string SceneList() {
    std::string list = "Scenes (--scene):\n";
    for (const SceneEntry& scene : SceneCatalog()) {
        std::string name = "  " + scene.name;
        name.resize(std::max<size_t>(name.size() + 2, 16), ' ');
        list += name + scene.description + "\n";
    }
    return list;
}

std::string SettingsHelp() {
    std::string required;
    for (const Settings::KnownKey& known : Settings::KnownKeys())
        if (known.rule.required) required += (required.empty() ? "" : ", ") + known.key;
    return "Settings: any key of the settings file can be given as --section.key=VALUE or --set\n"
           "section.key=VALUE (e.g. --screen.width=720), or in the environment as GAME_SECTION_KEY.\n"
           "The command line wins over the environment, which wins over the --config file, which wins\n"
           "over the shipped settings file. A key no code reads draws a warning. A value out of its\n"
           "key's range stops the start with exit code 2, and so does a required key without a value:\n"
           "  " +
           required +
           ".\n"
           "--list-settings prints the keys and their ranges. --data, --seed, --autoplay and --gm-url\n"
           "set data.dir, game.seed, game.autoplayLevels and gm.url.\n";
}

// Options that set a setting take the setting's own range, so both ways of giving a value are
// checked alike.
CLI::Validator SettingRange(const char* key) {
    const Settings::Rule rule = Settings::RuleOf(key);
    return WholeNumber(static_cast<int64_t>(rule.min), static_cast<int64_t>(rule.max));
}

std::string RangeOf(const char* key) {
    const Settings::Rule rule = Settings::RuleOf(key);
    return std::to_string(static_cast<int64_t>(rule.min)) + " to " +
           std::to_string(static_cast<int64_t>(rule.max));
}

void AddOptions(CLI::App& app, Options& o) {
    std::vector<std::string> sceneNames;
    for (const SceneEntry& scene : SceneCatalog()) sceneNames.push_back(scene.name);

    app.add_flag("--headless", o.headless,
                 WithDefault("no window: a manual clock, progress lines on stdout", "off"));
    app.add_option("--autoplay", o.autoplayLevels,
                   WithDefault("a bot finger plays LEVELS levels; no limit without a count", "off"))
        ->expected(0, 1)
        ->default_str("-1")
        ->type_name("[=LEVELS]")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                if (text == "-1" || WholeNumber(0, 1'000'000)(text).empty()) return {};
                return "expected a level count from 0 to 1000000 (or none for no limit), got \"" + text +
                       "\"";
            },
            "", ""));
    app.add_option("--frames", o.frames,
                   WithDefault("frames to run, 0 to " + std::to_string(kMaxFrames),
                               std::to_string(kHeadlessFrames) +
                                   " headless, or until the bot has played with --autoplay; a window runs "
                                   "until closed"))
        ->type_name("N")
        ->check(WholeNumber(0, kMaxFrames));
    auto* screenshot =
        app.add_option(
               "--screenshot", o.screenshot,
               WithDefault("write a PNG of one frame; headless through SDL's offscreen driver", "none"))
            ->type_name("PATH");
    app.add_option("--screenshot-frame", o.screenshotFrame,
                   WithDefault("its frame, 1 to " + std::to_string(kMaxFrames),
                               "the last; " + std::to_string(kWindowScreenshotFrame) +
                                   " in a window without --frames"))
        ->type_name("N")
        ->check(WholeNumber(1, kMaxFrames))
        ->needs(screenshot);
    app.add_option("--width", o.width,
                   WithDefault("window width in points, " + RangeOf("screen.width"), "screen.width, 540"))
        ->type_name("W")
        ->check(SettingRange("screen.width"));
    app.add_option("--height", o.height,
                   WithDefault("window height in points, " + RangeOf("screen.height"), "screen.height, 960"))
        ->type_name("H")
        ->check(SettingRange("screen.height"));
    app.add_option("--data", o.dataDir,
                   WithDefault("the data folder: preferences and stats", "$XDG_DATA_HOME/ragdoll-blast"))
        ->type_name("DIR");
    app.add_option("--seed", o.seed,
                   WithDefault("the random seed, " + RangeOf("game.seed"), "the game picks one"))
        ->type_name("N")
        ->check(SettingRange("game.seed"));
    app.add_option("--gm-url", o.gmUrl, WithDefault("the GM backend's address", "the config's gm.url"))
        ->type_name("URL");
    app.add_option("--log-level", o.logLevel,
                   WithDefault("the least on stderr: debug (with the toolkit's debug lines), info (or log), "
                               "warning, error",
                               "info"))
        ->type_name("LEVEL")
        ->check(CLI::IsMember({"debug", "info", "log", "warning", "error"}).description(""));
    app.add_option("--scene", o.scene, WithDefault("the scene to play, listed below", sceneNames.front()))
        ->type_name("NAME")
        ->check(CLI::IsMember(sceneNames).description(""));
    app.add_option("--config", o.config,
                   WithDefault("a settings file laid over the shipped one, key by key; it must exist",
                               "the shipped ../share/ragdoll-blast/config/game.json from bin/ alone"))
        ->type_name("FILE");
    app.add_flag("--list-settings", o.listSettings,
                 "print the known settings keys, what each sets, and exit");
    // Settings::ParseCommandLine has taken every --set before CLI11 sees the line; this entry is
    // for --help.
    std::vector<std::string> unused;
    app.add_option("--set", unused, "override one setting, as --section.key=VALUE does")
        ->type_name("KEY=VALUE");
    app.footer(SceneList() + "\n" + SettingsHelp());
}

// A stand-in data folder, removed with all in it when the run ends: nothing it holds is kept.
class StandInFolder {
public:
    StandInFolder() = default;
    StandInFolder(const StandInFolder&) = delete;
    StandInFolder& operator=(const StandInFolder&) = delete;
    ~StandInFolder() {
        if (_path.empty()) return;
        Prefs::Close();
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    void Take(std::string path) { _path = std::move(path); }

private:
    std::string _path;
};

// The data folder, opened before the scene. One that cannot be created or written is no reason
// to stop: the run says so and plays on in a fresh folder of its own, which no later run reads
// and the run removes at its end. A folder another copy of the game has open still stops the start.
void OpenDataFolder(StandInFolder& standInFolder) {
    const std::string folder = Prefs::DataFolder();
    try {
        Prefs::Open(folder);
    } catch (const PrefsFolderInUse&) {
        throw;
    } catch (const PrefsError& e) {
        std::string standIn = (fs::temp_directory_path() / "ragdoll-blast-data-XXXXXX").string();
        if (!::mkdtemp(standIn.data())) throw;
        standInFolder.Take(standIn);
        Log::Error(std::string(e.what()) + "; this run plays on with its data in \"" + standIn +
                   "\", and nothing it earns is kept");
        Settings::Set("data.dir", standIn);
        Prefs::Open(standIn);
    }
}

// Headless runs repeat exactly: a frame starts only once the requests sent so far have been
// answered, however long the network takes in real time, and their answers come in the order
// the requests went. Only a request unanswered for kNetworkWaitSeconds meets the wall clock.
void WaitForNetwork() {
    if (const int givenUp = Http::Settle(kNetworkWaitSeconds, StopSignalled); givenUp > 0)
        Log::Warning(fmt::format(
            "{} request(s) had no answer within {:g} s and failed as timed out; from here this run may "
            "differ from another with the same seed",
            givenUp, kNetworkWaitSeconds));
}

// A kind of frame (with requests outstanding, or none): how many ran and the longest of them.
struct FrameFigures {
    int count = 0, longestAt = 0;
    double longest = 0;  // seconds
    void Note(int frame, double seconds) {
        ++count;
        if (seconds > longest) longest = seconds, longestAt = frame;
    }
};

// Headless: the manual clock at the target frame rate (60 when unset), a progress line per
// second of game time (the bot prints its own lines instead). The screenshot, when asked, is
// taken after its frame is drawn.
int RunHeadless(Engine& engine, RenderSystem& render, const Options& o, int shotFrame) {
    const bool autoplay = o.autoplayLevels != 0;
    const int frames = o.frames.value_or(autoplay ? kMaxFrames : kHeadlessFrames);
    // No window reports a size here: the settings' size is recorded once, as a window's is, so
    // the frames do not read the settings.
    Screen::SetResolution(Screen::Width(), Screen::Height(), Screen::FullScreen());
    const int fps = Application::TargetFrameRate() > 0 ? Application::TargetFrameRate() : 60;
    const bool waitForNetwork = Settings::GetBool(kWaitForNetworkSetting, true);
    // Waiting frames let no game time pass while a request is out, so none times out for the
    // machine's slowness; and the bot's run ends alike on the manual clock.
    Http::SetSettledBetweenFrames(waitForNetwork);
    RunEnd end(engine, waitForNetwork ? std::function<double()>(&Time::RealtimeSinceStartup) : &WallSeconds);
    const auto started = std::chrono::steady_clock::now();
    int ran = 0;
    FrameFigures busy, idle;
    for (int i = 1; i <= frames && !engine.QuitRequested() && !StopSignalled() && !end.Due(); ++i) {
        if (waitForNetwork) WaitForNetwork();
        if (StopSignalled()) break;
        render.PollEvents();
        const bool waiting = Http::InFlight() > 0;
        const auto frameStart = std::chrono::steady_clock::now();
        engine.Step(1.0 / fps);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
        (waiting || Http::InFlight() > 0 ? busy : idle).Note(i, took);
        ran = i;
        if (i == shotFrame && !render.SaveScreenshot(o.screenshot))
            throw RunError("the screenshot could not be written to " + o.screenshot);
        if (!autoplay && i % fps == 0) {
            const double real =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::printf("frame %d, %.1f s of game time, %.0f frames per real second\n", i,
                        Time::TimeSinceStart(), real > 0 ? i / real : 0.0);
            std::fflush(stdout);
        }
    }
    EndRun(engine);
    if (!waitForNetwork)
        std::printf(
            "longest frame with requests outstanding: %.2f ms (frame %d) of %d such frames; "
            "with none: %.2f ms (frame %d) of %d; longest network poll: %.2f ms\n",
            busy.longest * 1000, busy.longestAt, busy.count, idle.longest * 1000, idle.longestAt, idle.count,
            Http::LongestPoll() * 1000);
    return ran;
}

// The window's frames run in the target's loop (platform/device/window_loop.h). In the browser
// the loop outlives this call, so the frame keeps what it uses by value.
int RunWindow(Engine& engine, RenderSystem& render, const Options& o, int shotFrame) {
    auto ran = std::make_shared<int>(0);
    auto figures = std::make_shared<WindowFigures>();
    auto end = std::make_shared<RunEnd>(engine, &WallSeconds);
    RunWindowLoop(
        [&engine, &render, ran, figures, end, frames = o.frames, shotFrame, screenshot = o.screenshot] {
            if (engine.QuitRequested() || StopSignalled() || end->Due() || (frames && *ran >= *frames)) {
                figures->SayFrameTimes();
                EndRun(engine);
                return false;
            }
            figures->FrameStarts();
            render.PollEvents();
            engine.Frame();
            ++*ran;
            figures->FrameEnded(*ran);
            if (*ran == shotFrame && !render.SaveScreenshot(screenshot))
                throw RunError("the screenshot could not be written to " + screenshot);
            return true;
        });
    return *ran;
}

// The frame the screenshot is taken at, or 0 for none.
int ScreenshotFrame(const Options& o) {
    if (o.screenshot.empty()) return 0;
    if (o.screenshotFrame) return *o.screenshotFrame;
    if (o.frames) return std::max(*o.frames, 1);  // --frames=0 leaves no frame to shoot
    return o.headless ? kHeadlessFrames : kWindowScreenshotFrame;
}

// Why a screenshot could not be written to the path, found before the run spends its frames on
// it; empty when it can be.
std::string ScreenshotPathProblem(const std::string& path) {
    std::error_code error;
    const fs::path file(path);
    if (fs::is_directory(file, error)) return path + " is a folder";
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) return "the folder " + folder.string() + " does not exist";
    const bool exists = fs::exists(file, error);
    if (::access(exists ? path.c_str() : folder.c_str(), W_OK) != 0)
        return std::string(exists ? path : "the folder " + folder.string()) + " is not writable";
    return {};
}

void CheckScreenshot(const Options& o, int shotFrame) {
    if (!shotFrame) return;
    if (std::string problem = ScreenshotPathProblem(o.screenshot); !problem.empty())
        throw RunError("cannot write the screenshot " + o.screenshot + ": " + problem);
    const std::optional<int> last = o.frames                              ? o.frames
                                    : o.headless && o.autoplayLevels == 0 ? std::optional(kHeadlessFrames)
                                                                          : std::nullopt;
    if (last && shotFrame > *last)
        throw RunError("the screenshot frame " + std::to_string(shotFrame) + " comes after the last frame (" +
                       std::to_string(*last) + "), so it would never be taken");
}

int Play(const Options& o, const std::function<void()>& buildScene) {
    const int shotFrame = ScreenshotFrame(o);
    CheckScreenshot(o, shotFrame);
    if (!o.headless && !WindowDisplayAvailable())
        throw RunError(
            "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); run with --headless");
    // Pixels without a display come from SDL's offscreen driver (EGL, Mesa's software GL).
    const bool wantsPixels = !o.headless || shotFrame > 0;
    if (o.headless && wantsPixels) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::shared_ptr<Clock> clock;
    if (!o.headless) clock = std::make_shared<SteadyClock>();
    StandInFolder standIn;  // outlives the engine, whose objects may still write at their end
    // On the heap: the browser's frame loop goes on after this call has unwound its stack.
    auto engine = std::make_unique<Engine>(EngineDefinition{.clock = clock});
    std::unique_ptr<RenderSystem> render;
    try {
        render = std::make_unique<RenderSystem>(
            RenderDefinition{.backend = wantsPixels ? RenderBackendKind::OpenGL : RenderBackendKind::Null,
                             .windowWidth = o.width,
                             .windowHeight = o.height,
                             .hidden = o.headless});
    } catch (const RenderError& e) {
        throw RunError(std::string(e.what()) +
                       (o.headless ? "" : "; without a display, run with --headless"));
    }
    // Sound in a window, and headless only when asked ("audio.backend"), on the manual clock's
    // time there; M mutes it.
    auto audio = std::make_unique<AudioSystem>(AudioDefinition{
        .backend =
            AudioSystem::BackendFromSettings(o.headless ? AudioBackendKind::None : AudioBackendKind::Mixer),
        .clock = o.headless ? AudioClock::Game : AudioClock::Device,
        .muteKey = KeyCode::M});
    OpenDataFolder(standIn);
    auto backend = std::make_unique<BackendWatch>();
    engine->LoadScene(buildScene);
    RunStartupHooks();
    RunJournal::StartFromSettings();
    const int ran =
        o.headless ? RunHeadless(*engine, *render, o, shotFrame) : RunWindow(*engine, *render, o, shotFrame);
    std::printf("ran %lld frames, %.2f s of game time\n", static_cast<long long>(Time::FrameCount()),
                Time::TimeSinceStart());
    if (shotFrame > ran)
        throw RunError("the run ended at frame " + std::to_string(ran) + ", before the screenshot frame " +
                       std::to_string(shotFrame));
    return 0;
}

// The engine log goes to stderr from the chosen level up; the toolkit's lines go there at their
// own levels, its debug lines at debug.
void ApplyLogLevel(const std::string& level) {
    Log::SetStderrLevel(level == "error"     ? LogType::Error
                        : level == "warning" ? LogType::Warning
                        : level == "debug"   ? LogType::Debug
                                             : LogType::Log);
}

// The settings files read: the shipped one when it is there, then the one --config names (which
// must exist), laid over it key by key.
struct SettingsFiles {
    std::string shipped;  // empty when none was at the shipped path
    std::string config;
};

SettingsFiles LoadSettingsFiles(const Options& o) {
    SettingsFiles files;
    const std::string shipped = ProgramConfigFile("game.json").string();
    if (Settings::LoadIfExists(shipped)) files.shipped = shipped;
    if (!o.config.empty()) {
        try {
            Settings::Load(o.config);
        } catch (const SettingsError& e) {
            throw SettingsError(std::string("--config: ") + e.what());
        }
        files.config = o.config;
    }
    return files;
}

void LogSettingsFiles(const SettingsFiles& files) {
    if (files.shipped.empty())
        Log::Warning("no settings file at " + ProgramConfigFile("game.json").string() +
                     (files.config.empty() ? "; running on the built-in defaults"
                                           : "; only " + files.config + " and the built-in defaults"));
    else if (files.config.empty())
        Log::Plain("settings from " + files.shipped);
    else
        Log::Plain("settings from " + files.config + " over " + files.shipped);
}

// The options that are settings become settings, so the code that reads them needs no options.
void ApplySettingOptions(const Options& o) {
    if (!o.dataDir.empty()) Settings::Set("data.dir", o.dataDir);
    if (o.seed) Settings::Set("game.seed", *o.seed);
    if (o.autoplayLevels != 0) Settings::Set("game.autoplayLevels", o.autoplayLevels);
    if (!o.gmUrl.empty()) Settings::Set("gm.url", o.gmUrl);
}

int ListSettings() {
    for (const Settings::KnownKey& known : Settings::KnownKeys()) {
        std::string key = "  " + known.key;
        key.resize(std::max<size_t>(key.size() + 2, 26), ' ');
        std::string about = known.about;
        if (known.rule.kind != Settings::Rule::Kind::Text) about += "; " + known.rule.Expected();
        std::printf("%s%s\n", key.c_str(), about.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app("Ragdoll Blast: the player.", GAME_PROGRAM_NAME);
    SetUpCommandLine(app, GAME_PROGRAM_NAME " " GAME_VERSION);
    CatchStopSignals();
    AddOptions(app, options);
    std::vector<std::string> rest;
    try {
        rest = Settings::ParseCommandLine(argc, argv);
    } catch (const SettingsError& e) {
        std::fprintf(stderr, GAME_PROGRAM_NAME ": %s\n", e.what());
        return kUsageExitCode;
    }
    std::vector<const char*> restArgs;
    for (const std::string& arg : rest) restArgs.push_back(arg.c_str());
    if (auto exit = ParseCommandLine(app, static_cast<int>(restArgs.size()), restArgs.data())) return *exit;
    RunJournal::DeclareSetting();
    Settings::DeclareKey(kWaitForNetworkSetting,
                         "headless frames wait for the answers of the requests sent (default: true)",
                         Settings::Rule::Flag());
    if (options.listSettings) return ListSettings();

    ApplyLogLevel(options.logLevel);
    SettingsFiles files;
    try {
        files = LoadSettingsFiles(options);
    } catch (const SettingsError& e) {
        std::fprintf(stderr, GAME_PROGRAM_NAME ": %s\n", e.what());
        return kUsageExitCode;
    }
    ApplySettingOptions(options);
    if (std::string file = Settings::GetString("log.file"); !file.empty()) Log::SetFile(file);
    LogSettingsFiles(files);
    if (const std::vector<std::string> problems = Settings::CheckValues(); !problems.empty()) {
        for (const std::string& problem : problems)
            std::fprintf(stderr, GAME_PROGRAM_NAME ": %s\n", problem.c_str());
        return kUsageExitCode;
    }
    try {
        KesLog::ApplySettings();
        for (const std::string& warning : Settings::UnknownKeyWarnings()) Log::Warning(warning);
        Log::Plain("assets from " + Resources::AssetsRoot().string());
        const SceneEntry* scene = options.scene.empty() ? &SceneCatalog().front() : FindScene(options.scene);
        return Play(options, scene->build);
    } catch (const SettingsError& e) {
        Log::Error(e.what());
        return kUsageExitCode;
    } catch (const std::bad_alloc&) {
        Log::Error("out of memory");
        return 1;
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return 1;
    }
}
