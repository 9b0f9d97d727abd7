// The game's whole headless frame on its largest level (Arena, 34 characters on a square field):
// the first scene with every system of a headless run (the GM and analytics controllers, the
// navigation with the in-game panel, the weapon bar, the held weapon, the field, characters,
// ragdolls, tails, physics, tweens, routines, the null renderer gathering the frame), standing
// and with a finger held on the crowd so the default weapon fires at its rate. Against it, a
// naive plain-Bullet step of the same bones under the same blasts.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "data/stat_keys.h"
#include "game/characters/char_controller.h"
#include "game/characters/char_spine_behaviour.h"
#include "game/field/field_controller.h"
#include "game/scene/game_scene.h"
#include "game/weapons/weapon_controller.h"
#include "naive_world.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/device/screen.h"
#include "platform/render/render.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "platform/ui/event_system.h"

namespace {

constexpr double kFrame = 1.0 / 60;  // the headless player's frame
constexpr int kWarmUpFrames = 150;
constexpr int kFramesPerRetarget = 30;  // the finger moves to another character every 0.5 s
constexpr int kLargestLevel = 20;       // Arena, the last of the list

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One game for the whole program: the toolkit's facades are process-wide.
struct Game {
    std::filesystem::path data;
    Engine engine;
    std::unique_ptr<RenderSystem> render;
    GameScene scene;
    std::vector<Vector3> places;  // where the characters started
    int retargets = 0;
    bool fingerDown = false;

    Game() {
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
        engine.LoadScene([this] { scene = BuildGameScene({.seed = 11}); });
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
    static Game& Get() {
        static Game game;
        return game;
    }
    FieldController& Field() const { return *FindObjectOfType<FieldController>(); }
    const std::vector<ObjectPtr<CharController>>& Characters() const { return Field().Chars(); }

    // The finger where the held weapon aims at one of the starting places, a little inside it.
    Vector2 FingerAt(int index) const {
        Vector3 at = places[static_cast<size_t>(index * 7) % places.size()];
        if (const float out = glm::length(at); out > 1.4f) at -= at / out * 1.4f;
        const Vector3 aim = Camera::Main()->WorldToScreenPoint(at);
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

void GameFrame(Game& game, int frame, bool firing) {
    if (firing) game.Hold(frame);
    game.engine.Step(kFrame);
}
// The timed frames go through these, never inlined, so callgrind can count them alone
// (--toggle-collect=*TimedGameFrame*).
[[gnu::noinline]] void TimedGameFrame(Game& game, int frame, bool firing) { GameFrame(game, frame, firing); }

void RunGame(benchmark::State& state, bool firing) {
    Game& game = Game::Get();
    int frame = 0;
    for (; frame < kWarmUpFrames; ++frame) GameFrame(game, frame, firing);
    const size_t outBefore = game.Field().OutOfFieldChars().size();
    // Steady frames: nobody knocked out and no object made or gone (a shot's projectile, its
    // explosion and smoke are new objects, which allocate by nature).
    uint64_t allocations = 0, steadyAllocations = 0, steadyFrames = 0;
    for (auto _ : state) {
        const size_t out = game.Field().OutOfFieldChars().size();
        const size_t objects = game.engine.Objects().size();
        const uint64_t before = alloc_counter::Count();
        TimedGameFrame(game, frame++, firing);
        const uint64_t made = alloc_counter::Count() - before;
        allocations += made;
        if (game.Field().OutOfFieldChars().size() != out || game.engine.Objects().size() != objects) continue;
        steadyAllocations += made;
        ++steadyFrames;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
    state.counters["steady_frames"] = static_cast<double>(steadyFrames);
    state.counters["allocs/steady_frame"] =
        steadyFrames ? static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames) : 0.0;
    state.counters["characters"] = static_cast<double>(game.Characters().size());
    state.counters["out"] = static_cast<double>(game.Field().OutOfFieldChars().size() - outBefore);
    state.counters["awake"] = static_cast<double>(Physics::World().AwakeBodyCount());
    state.counters["peak_rss_MB"] = PeakMegabytes();
}

void BM_GameFrameStanding(benchmark::State& state) { RunGame(state, false); }
void BM_GameFrameFiring(benchmark::State& state) { RunGame(state, true); }

// The same crowd's bones in a Bullet world of their own, stepped the way the frame steps ours
// (one 1/60 s frame: one or two fixed steps of 0.02 s), with the held weapon's blast every time
// the weapon can fire, at the places the finger moves over.
void NaiveStep(NaiveWorld& naive, const Game& game, const WeaponData& weapon, int frame) {
    const int framesPerShot = static_cast<int>(weapon.FireRate / kFrame + 0.5);
    if (frame % framesPerShot == 0) {
        Vector3 at = game.places[static_cast<size_t>(frame / framesPerShot * 7) % game.places.size()];
        if (const float out = glm::length(at); out > 1.4f) at -= at / out * 1.4f;
        naive.Blast(at, weapon.ExplosionForce, weapon.ExplosionRadius, weapon.ExplosionUpward);
    }
    naive.world.stepSimulation(static_cast<btScalar>(kFrame), 10, 0.02f);
}
[[gnu::noinline]] void TimedNaiveStep(NaiveWorld& naive, const Game& game, const WeaponData& weapon,
                                      int frame) {
    NaiveStep(naive, game, weapon, frame);
}

void BM_NaivePlainBulletFiring(benchmark::State& state) {
    Game& game = Game::Get();
    const WeaponData weapon = *FindObjectOfType<WeaponController>()->Weapons().front()->Data;
    NaiveWorld naive(game.Characters());  // copied from where the crowd stands now
    int frame = 0;
    for (; frame < kWarmUpFrames; ++frame) NaiveStep(naive, game, weapon, frame);
    const uint64_t allocations = alloc_counter::Count();
    for (auto _ : state) TimedNaiveStep(naive, game, weapon, frame++);
    state.counters["allocs/frame"] =
        static_cast<double>(alloc_counter::Count() - allocations) / static_cast<double>(state.iterations());
    state.counters["bodies"] = static_cast<double>(naive.bodies.size());
    state.counters["awake"] = static_cast<double>(naive.Awake());
}

}  // namespace

// Standing first: the fresh crowd; then the finger, on the same level.
BENCHMARK(BM_GameFrameStanding)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaivePlainBulletFiring)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameFiring)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
