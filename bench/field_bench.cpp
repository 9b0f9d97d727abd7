// The game's frame of a crowd on a field (field, characters, ragdolls, animation, tail bones,
// trails, physics; no render), standing and under a blast every 0.5 s, against the plain
// Bullet program of the same crowd under the same blasts (bench/plain_crowd.h). Each benchmark
// runs in a process of its own (bench/isolated.h).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "bullet_alloc_counter.h"
#include "game/characters/char_controller.h"
#include "game/field/field_controller.h"
#include "game/flow/level_file.h"
#include "game/scene/crowd_level.h"
#include "game/weapons/weapon_data.h"
#include "isolated.h"
#include "plain_crowd.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "steady_frame.h"
#include "toolkit/utils/random.h"

namespace {

constexpr float kFrame = 0.02f;                           // one physics step per frame
constexpr int kFramesPerBlast = 25;                       // 0.5 s
constexpr int kWarmUpFrames = 150;                        // the first blasts land in the warm-up
constexpr float kForce = 1500, kRadius = 4, kUpward = 1;  // the playground's stand-in weapon

// Blasts walk over the crowd's starting places, a little inside each, so they push outwards.
Vector3 BlastCenter(const std::vector<Vector3>& places, int index) {
    const Vector3 at = places[static_cast<size_t>(index * 7) % places.size()];
    const float out = glm::length(at);
    return out > 1 ? at - at / out * 1.2f : at;
}

struct Crowd {
    Engine engine;
    LevelLayout layout;
    CrowdLevel level;
    std::vector<Vector3> places;

    explicit Crowd(int count) : layout(CrowdLayout({.characters = count, .props = 0})) {
        Random::SetSeed(11);  // the stand-ups drawn, so every run plays the same
        BuildGround();
        level = BuildLevel(layout);
        for (const auto& person : level.characters) places.push_back(person->transform().Position());
    }
    bool Blasts(int frame) const { return frame % kFramesPerBlast == 0; }
};

WeaponData StandIn() {
    WeaponData w;
    w.ExplosionForce = kForce;
    w.ExplosionRadius = kRadius;
    w.ExplosionUpward = kUpward;
    return w;
}

// What a frame of the game does for the crowd: the blast a weapon would hand over, then the frame.
void GameFrame(Crowd& crowd, const WeaponData& weapon, int frame, bool blasts) {
    if (blasts && crowd.Blasts(frame))
        crowd.level.field->OnWeaponHit(weapon, BlastCenter(crowd.places, frame / kFramesPerBlast));
    crowd.engine.Step(kFrame);
}
// The timed frames go through these, never inlined, so callgrind can count them alone
// (--toggle-collect=*TimedGameFrame*).
[[gnu::noinline]] void TimedGameFrame(Crowd& crowd, const WeaponData& weapon, int frame, bool blasts) {
    GameFrame(crowd, weapon, frame, blasts);
}

void RunGame(benchmark::State& state, bool blasts) {
    RunIsolated(state, [&](IsolatedRun& run) {
        Crowd crowd(static_cast<int>(state.range(0)));
        const WeaponData weapon = StandIn();
        int frame = 0;
        for (; frame < kWarmUpFrames; ++frame) GameFrame(crowd, weapon, frame, blasts);
        const uint64_t allocations = alloc_counter::Count(), bullet = bullet_alloc_counter::Count();
        // Steady frames make nothing new: nobody knocked out, no object made or gone, no tween
        // started (a hit character's delayed push is a tween).
        uint64_t steadyAllocations = 0, steadyFrames = 0, awake = 0;
        run.Time([&] {
            for (int64_t i = 0; i < run.iterations; ++i) {
                const size_t out = crowd.level.field->OutOfFieldChars().size();
                const FrameNews news(crowd.engine);
                const uint64_t before = alloc_counter::Count();
                TimedGameFrame(crowd, weapon, frame++, blasts);
                awake += Physics::World().AwakeBodyCount();
                if (crowd.level.field->OutOfFieldChars().size() != out || !news.MadeNothingNew()) continue;
                steadyAllocations += alloc_counter::Count() - before;
                ++steadyFrames;
            }
        });
        const double frames = static_cast<double>(run.iterations);
        run.counters["allocs/frame"] = static_cast<double>(alloc_counter::Count() - allocations) / frames;
        run.counters["steady_frames"] = static_cast<double>(steadyFrames);
        run.counters["allocs/steady_frame"] =
            steadyFrames ? static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames) : 0.0;
        run.counters["bt_allocs/frame"] =
            static_cast<double>(bullet_alloc_counter::Count() - bullet) / frames;
        run.counters["awake"] = static_cast<double>(Physics::World().AwakeBodyCount());
        run.counters["awake_mean"] = static_cast<double>(awake) / frames;
        run.counters["out"] = static_cast<double>(crowd.level.field->OutOfFieldChars().size());
    });
}

void BM_GameFrameStanding(benchmark::State& state) { RunGame(state, false); }
void BM_GameFrameBlasts(benchmark::State& state) { RunGame(state, true); }

void PlainFrame(PlainCrowd& plain, const Crowd& crowd, int frame) {
    if (crowd.Blasts(frame))
        plain.Blast(BlastCenter(crowd.places, frame / kFramesPerBlast), kForce, kRadius, kUpward);
    plain.Frame(kFrame, 1, kFrame);
}
[[gnu::noinline]] void TimedPlainFrame(PlainCrowd& plain, const Crowd& crowd, int frame) {
    PlainFrame(plain, crowd, frame);
}

void BM_PlainCrowdBlasts(benchmark::State& state) {
    RunIsolated(state, [&](IsolatedRun& run) {
        const Crowd crowd(static_cast<int>(state.range(0)));  // never stepped: its bodies are only copied
        PlainCrowd plain(crowd.level.characters,
                         [&](const Vector3& p) { return !FieldContains(crowd.layout, p); });
        int frame = 0;
        for (; frame < kWarmUpFrames; ++frame) PlainFrame(plain, crowd, frame);
        const uint64_t allocations = alloc_counter::Count(), bullet = bullet_alloc_counter::Count();
        uint64_t awake = 0;
        run.Time([&] {
            for (int64_t i = 0; i < run.iterations; ++i) {
                TimedPlainFrame(plain, crowd, frame++);
                awake += plain.AwakeCount();
            }
        });
        const double frames = static_cast<double>(run.iterations);
        run.counters["allocs/frame"] = static_cast<double>(alloc_counter::Count() - allocations) / frames;
        run.counters["bt_allocs/frame"] =
            static_cast<double>(bullet_alloc_counter::Count() - bullet) / frames;
        run.counters["awake"] = static_cast<double>(plain.AwakeCount());
        run.counters["awake_mean"] = static_cast<double>(awake) / frames;
        run.counters["out"] = static_cast<double>(plain.OutCount());
    });
}

}  // namespace

BENCHMARK(BM_GameFrameStanding)
    ->Arg(20)
    ->Arg(50)
    ->Arg(80)
    ->Iterations(500)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameBlasts)->Apply(CrowdSizes);
BENCHMARK(BM_PlainCrowdBlasts)->Apply(CrowdSizes);
BENCHMARK_MAIN();
