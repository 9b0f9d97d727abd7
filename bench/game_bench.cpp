// The game's whole headless frame: the first scene with every system of a headless run (the GM
// and analytics controllers, the navigation with the in-game panel, the weapon bar, the held
// weapon, the field, characters, ragdolls, animation, tails, trails, physics, tweens, routines,
// the null renderer gathering the frame). On the largest level (Arena) standing and with a
// finger held on the crowd so the bazooka fires at its rate; and on crowd levels of 20 to 80
// characters under the bazooka's blasts, against the plain Bullet program of the same crowd
// under the same blasts (bench/plain_crowd.h). Each benchmark plays in a process of its own
// (bench/isolated.h): the toolkit's facades are process-wide.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "data/stat_keys.h"
#include "game/characters/char_controller.h"
#include "game/field/field_controller.h"
#include "game/flow/level_asset.h"
#include "game/flow/level_file.h"
#include "game/scene/crowd_level.h"
#include "game/scene/game_scene.h"
#include "game/weapons/weapon_controller.h"
#include "isolated.h"
#include "plain_crowd.h"
#include "platform/core/engine.h"
#include "platform/core/resources.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/device/screen.h"
#include "platform/render/render.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "platform/ui/event_system.h"
#include "steady_frame.h"

namespace {

constexpr double kFrame = 1.0 / 60;  // the headless player's frame
constexpr int kWarmUpFrames = 150;
constexpr int kFramesPerRetarget = 30;  // the finger moves to another character every 0.5 s
constexpr int kLargestLevel = 20;       // Arena, the last of the list
constexpr const char* kCrowdList = "Levels/BenchCrowd";

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A crowd level of `characters` on the default disc, every character where CrowdLayout puts it.
LevelLayout CrowdOf(int characters) { return CrowdLayout({.characters = characters, .props = 0, .seed = 3}); }

// Where the blasts land: a little inside the crowd's starting places, walking over them.
Vector3 Aim(const std::vector<Vector3>& places, int index) {
    Vector3 at = places[static_cast<size_t>(index * 7) % places.size()];
    if (const float out = glm::length(at); out > 1.4f) at -= at / out * 1.4f;
    return at;
}

// The game of this process: the first scene on Arena, or on a crowd level of its own.
struct Game {
    std::filesystem::path data;
    Engine engine;
    std::unique_ptr<RenderSystem> render;
    GameScene scene;
    std::vector<Vector3> places;  // where the characters started
    int retargets = 0;
    bool fingerDown = false;

    explicit Game(int crowd = 0) {
        data = std::filesystem::temp_directory_path() / ("game-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
        Settings::Load(GAME_CONFIG_DIR "/game.json");
        Settings::Set("data.dir", data.string());
        Settings::Set("assets.dir", GAME_ASSETS_DIR);
        Application::SetInternetReachability(NetworkReachability::NotReachable);  // the stored settings
        Prefs::Open(data.string());
        ObscuredPrefs::SetInt(StatKeys::PlayerLevel, kLargestLevel);
        Screen::SetResolution(Screen::Width(), Screen::Height(), false);  // as the headless player does
        render = std::make_unique<RenderSystem>();
        GameSceneDefinition definition{.seed = 11};
        if (crowd > 0) {
            LevelAssets::Install();
            Resources::Register<LevelAsset>(
                "Levels/Level_Crowd", LevelAssets::FromDefinition("Levels/Level_Crowd", {CrowdOf(crowd)}));
            Resources::Register<TextAsset>(
                kCrowdList, std::make_shared<TextAsset>(TextAsset{kCrowdList, R"({"levels": ["Crowd"]})"}));
            definition.levelList = kCrowdList;
        }
        engine.LoadScene([this, definition] { scene = BuildGameScene(definition); });
        const bool ready = engine.RunUntil(
            [this] {
                FieldController* field = FindObjectOfType<FieldController>();
                return field && !field->Chars().empty() && !scene.crossfade->gameObject().ActiveSelf();
            },
            600, kFrame);
        if (!ready) std::abort();
        for (const auto& person : Field().Chars()) places.push_back(person->transform().Position());
    }
    ~Game() {
        render.reset();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }
    FieldController& Field() const { return *FindObjectOfType<FieldController>(); }
    const WeaponData& HeldWeapon() const {
        return *FindObjectOfType<WeaponController>()->Weapons().front()->Data;
    }

    // The finger where the held weapon aims at one of the starting places, a little inside it.
    Vector2 FingerAt(int index) const {
        const Vector3 aim = Camera::Main()->WorldToScreenPoint(Aim(places, index));
        const WeaponBase* held = FindObjectOfType<WeaponController>()->CurrentWeapon();
        return {aim.x + held->FingerOffset().x, aim.y - held->FingerOffset().y};
    }
    void Hold(int frame) {
        if (frame % kFramesPerRetarget != 0) return;
        const Vector2 finger = FingerAt(retargets++);
        if (fingerDown) {
            EventSystem::Current().QueuePointerMove(finger);
        } else {
            EventSystem::Current().QueuePointerDown(finger);
            fingerDown = true;
        }
    }
};

// Blasts as the held weapon deals them at its rate, through the field, at the aimed places.
struct Blasts {
    WeaponData weapon;
    int framesPerBlast;
    explicit Blasts(const WeaponData& held)
        : weapon(held), framesPerBlast(static_cast<int>(held.FireRate / kFrame + 0.5)) {}
    bool At(int frame) const { return frame % framesPerBlast == 0; }
    Vector3 Center(const std::vector<Vector3>& places, int frame) const {
        return Aim(places, frame / framesPerBlast);
    }
};

enum class Play { Standing, Firing, Blasts };

void GameFrame(Game& game, const Blasts& blasts, int frame, Play play) {
    if (play == Play::Firing) game.Hold(frame);
    if (play == Play::Blasts && blasts.At(frame))
        game.Field().OnWeaponHit(blasts.weapon, blasts.Center(game.places, frame));
    game.engine.Step(kFrame);
}
// The timed frames go through these, never inlined, so callgrind can count them alone
// (--toggle-collect=*TimedGameFrame*).
[[gnu::noinline]] void TimedGameFrame(Game& game, const Blasts& blasts, int frame, Play play) {
    GameFrame(game, blasts, frame, play);
}

void RunGame(benchmark::State& state, Play play, int crowd) {
    RunIsolated(state, [&](IsolatedRun& run) {
        Game game(crowd);
        const Blasts blasts(game.HeldWeapon());
        int frame = 0;
        for (; frame < kWarmUpFrames; ++frame) GameFrame(game, blasts, frame, play);
        const size_t outBefore = game.Field().OutOfFieldChars().size();
        // Steady frames make nothing new: nobody knocked out, no object made or gone, no tween
        // started (a shot's projectile, its explosion and smoke, a coin's flight allocate by
        // nature).
        uint64_t allocations = 0, steadyAllocations = 0, steadyFrames = 0, awake = 0;
        run.Time([&] {
            for (int64_t i = 0; i < run.iterations; ++i) {
                const size_t out = game.Field().OutOfFieldChars().size();
                const FrameNews news(game.engine);
                const uint64_t before = alloc_counter::Count();
                TimedGameFrame(game, blasts, frame++, play);
                const uint64_t made = alloc_counter::Count() - before;
                awake += Physics::World().AwakeBodyCount();
                allocations += made;
                if (game.Field().OutOfFieldChars().size() != out || !news.MadeNothingNew()) continue;
                steadyAllocations += made;
                ++steadyFrames;
            }
        });
        run.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(run.iterations);
        run.counters["steady_frames"] = static_cast<double>(steadyFrames);
        run.counters["allocs/steady_frame"] =
            steadyFrames ? static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames) : 0.0;
        run.counters["characters"] = static_cast<double>(game.Field().Chars().size());
        run.counters["out"] = static_cast<double>(game.Field().OutOfFieldChars().size() - outBefore);
        run.counters["awake"] = static_cast<double>(Physics::World().AwakeBodyCount());
        run.counters["awake_mean"] = static_cast<double>(awake) / static_cast<double>(run.iterations);
        run.counters["peak_rss_MB"] = PeakMegabytes();
    });
}

void BM_GameFrameStanding(benchmark::State& state) { RunGame(state, Play::Standing, 0); }
void BM_GameFrameFiring(benchmark::State& state) { RunGame(state, Play::Firing, 0); }
void BM_GameFrameBlasts(benchmark::State& state) {
    RunGame(state, Play::Blasts, static_cast<int>(state.range(0)));
}

// The same crowd's bones in a Bullet world of their own, stepped the way the frame steps ours
// (one 1/60 s frame: one or two fixed steps of 0.02 s), under the same blasts.
void PlainFrame(PlainCrowd& plain, const Blasts& blasts, const std::vector<Vector3>& places, int frame) {
    if (blasts.At(frame)) {
        const WeaponData& w = blasts.weapon;
        plain.Blast(blasts.Center(places, frame), w.ExplosionForce, w.ExplosionRadius, w.ExplosionUpward);
    }
    plain.Frame(static_cast<float>(kFrame), 10, 0.02f);
}
[[gnu::noinline]] void TimedPlainFrame(PlainCrowd& plain, const Blasts& blasts,
                                       const std::vector<Vector3>& places, int frame) {
    PlainFrame(plain, blasts, places, frame);
}

void BM_PlainCrowdBlasts(benchmark::State& state) {
    RunIsolated(state, [&](IsolatedRun& run) {
        WeaponData held;  // the held weapon's blast and rate, as the game loads them
        {
            const Game game;
            const WeaponData& w = game.HeldWeapon();
            held.ExplosionForce = w.ExplosionForce, held.ExplosionRadius = w.ExplosionRadius;
            held.ExplosionUpward = w.ExplosionUpward, held.FireRate = w.FireRate;
        }
        const Blasts blasts(held);
        // The crowd level's characters, built and never stepped: their bodies are only copied.
        Engine engine;
        const LevelLayout layout = CrowdOf(static_cast<int>(state.range(0)));
        BuildGround();
        const CrowdLevel level = BuildLevel(layout);
        std::vector<Vector3> places;
        for (const auto& person : level.characters) places.push_back(person->transform().Position());
        PlainCrowd plain(level.characters, [&](const Vector3& p) { return !FieldContains(layout, p); });
        int frame = 0;
        for (; frame < kWarmUpFrames; ++frame) PlainFrame(plain, blasts, places, frame);
        const uint64_t allocations = alloc_counter::Count();
        uint64_t awake = 0;
        run.Time([&] {
            for (int64_t i = 0; i < run.iterations; ++i) {
                TimedPlainFrame(plain, blasts, places, frame++);
                awake += plain.AwakeCount();
            }
        });
        run.counters["allocs/frame"] =
            static_cast<double>(alloc_counter::Count() - allocations) / static_cast<double>(run.iterations);
        run.counters["characters"] = static_cast<double>(plain.characters.size());
        run.counters["awake"] = static_cast<double>(plain.AwakeCount());
        run.counters["awake_mean"] = static_cast<double>(awake) / static_cast<double>(run.iterations);
        run.counters["out"] = static_cast<double>(plain.OutCount());
    });
}

}  // namespace

BENCHMARK(BM_GameFrameStanding)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameFiring)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameBlasts)->Apply(CrowdSizes);
BENCHMARK(BM_PlainCrowdBlasts)->Apply(CrowdSizes);
BENCHMARK_MAIN();
