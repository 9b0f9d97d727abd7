// The game's frame of a crowd on a field (field, characters, ragdolls, animation, tail bones,
// physics; no render), standing and under a blast every 0.5 s, against a naive plain-Bullet
// step of the same bodies: every bone dynamic, a box ground, Bullet's default sleeping.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "bullet_alloc_counter.h"
#include "game/characters/char_controller.h"
#include "game/field/field_controller.h"
#include "game/scene/crowd_level.h"
#include "game/weapons/weapon_data.h"
#include "naive_world.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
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
    CrowdLevel level;
    std::vector<Vector3> places;

    explicit Crowd(int count) {
        Random::SetSeed(11);  // the stand-ups drawn, so every run plays the same
        BuildGround();
        level = BuildCrowdLevel({.characters = count, .props = 0});
        for (const auto& person : level.characters) places.push_back(person->transform().Position());
    }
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
    if (blasts && frame % kFramesPerBlast == 0)
        crowd.level.field->OnWeaponHit(weapon, BlastCenter(crowd.places, frame / kFramesPerBlast));
    crowd.engine.Step(kFrame);
}
// The timed frames go through these, never inlined, so callgrind can count them alone
// (--toggle-collect=*TimedGameFrame*).
[[gnu::noinline]] void TimedGameFrame(Crowd& crowd, const WeaponData& weapon, int frame, bool blasts) {
    GameFrame(crowd, weapon, frame, blasts);
}

void Report(benchmark::State& state, uint64_t allocations, uint64_t bulletAllocations, size_t awake) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
    state.counters["bt_allocs/frame"] = static_cast<double>(bulletAllocations) / frames;
    state.counters["bodies"] = static_cast<double>(state.range(0) * 11);
    state.counters["awake"] = static_cast<double>(awake);
}

void RunGame(benchmark::State& state, bool blasts) {
    Crowd crowd(static_cast<int>(state.range(0)));
    const WeaponData weapon = StandIn();
    int frame = 0;
    for (; frame < kWarmUpFrames; ++frame) GameFrame(crowd, weapon, frame, blasts);
    const uint64_t allocations = alloc_counter::Count(), bullet = bullet_alloc_counter::Count();
    // Frames in which nobody was knocked out, apart: a knock-out happens once per character.
    uint64_t quietAllocations = 0, quietFrames = 0;
    for (auto _ : state) {
        const size_t out = crowd.level.field->OutOfFieldChars().size();
        const uint64_t before = alloc_counter::Count();
        TimedGameFrame(crowd, weapon, frame++, blasts);
        if (crowd.level.field->OutOfFieldChars().size() != out) continue;
        quietAllocations += alloc_counter::Count() - before;
        ++quietFrames;
    }
    Report(state, alloc_counter::Count() - allocations, bullet_alloc_counter::Count() - bullet,
           Physics::World().AwakeBodyCount());
    state.counters["out"] = static_cast<double>(crowd.level.field->OutOfFieldChars().size());
    state.counters["allocs/quiet_frame"] =
        quietFrames ? static_cast<double>(quietAllocations) / static_cast<double>(quietFrames) : 0.0;
}

void BM_GameFrameStanding(benchmark::State& state) { RunGame(state, false); }
void BM_GameFrameBlasts(benchmark::State& state) { RunGame(state, true); }

void NaiveStep(NaiveWorld& naive, const std::vector<Vector3>& places, int frame) {
    if (frame % kFramesPerBlast == 0)
        naive.Blast(BlastCenter(places, frame / kFramesPerBlast), kForce, kRadius, kUpward);
    naive.world.stepSimulation(kFrame, 0, kFrame);
}
[[gnu::noinline]] void TimedNaiveStep(NaiveWorld& naive, const std::vector<Vector3>& places, int frame) {
    NaiveStep(naive, places, frame);
}

void BM_NaivePlainBulletBlasts(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));  // never stepped: its bodies are only copied
    NaiveWorld naive(crowd.level.characters);
    int frame = 0;
    for (; frame < kWarmUpFrames; ++frame) NaiveStep(naive, crowd.places, frame);
    const uint64_t allocations = alloc_counter::Count(), bullet = bullet_alloc_counter::Count();
    for (auto _ : state) TimedNaiveStep(naive, crowd.places, frame++);
    Report(state, alloc_counter::Count() - allocations, bullet_alloc_counter::Count() - bullet,
           naive.Awake());
    size_t fallen = 0;
    for (auto& b : naive.bodies) fallen += b->getWorldTransform().getOrigin().y() < -5 ? 1 : 0;
    state.counters["fallen"] = static_cast<double>(fallen);
}

}  // namespace

BENCHMARK(BM_GameFrameStanding)->Arg(20)->Arg(50)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameBlasts)->Arg(20)->Arg(50)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaivePlainBulletBlasts)->Arg(20)->Arg(50)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
