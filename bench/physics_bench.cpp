// A crowd of ragdolls (11 bodies each) on the ground, pushed by an explosion every 0.5 s: the
// cost of one physics step through our layer, against the same bodies stepped by Bullet alone;
// and a standing crowd whose bones are all kinematic, which should cost next to nothing. Each
// run measures in a process of its own (bench/isolated.h).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "bullet_alloc_counter.h"
#include "isolated.h"
#include "plain_bullet.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/ragdoll_builder.h"

namespace {

constexpr float kStep = 0.02f;
// The engine's fixed step as the frame length, exactly: a frame of 0.02f falls short of the
// step by a rounding error, and the frame that finally misses its step puts every later
// explosion one step earlier than in the plain run.
constexpr double kFrame = 0.02;
constexpr int kStepsPerExplosion = 25;  // 0.5 s
constexpr int kWarmUpSteps = 150;
constexpr float kForce = 400, kRadius = 4, kUpward = 1;

// Explosion centres walk over the crowd so every push lands among ragdolls.
Vector3 ExplosionCenter(int index, int crowd) {
    const int side = 1 + static_cast<int>(std::sqrt(static_cast<float>(crowd)));
    const int cell = (index * 7) % crowd;
    return {1.5f * static_cast<float>(cell % side), 0.2f, 1.5f * static_cast<float>(cell / side)};
}

struct Crowd {
    Engine engine;
    std::vector<Ragdoll> ragdolls;

    explicit Crowd(int count, bool kinematic = false) {
        GameObject::Create("Ground").AddComponent<PlaneCollider>();
        const int side = 1 + static_cast<int>(std::sqrt(static_cast<float>(count)));
        for (int i = 0; i < count; ++i) {
            auto& root = GameObject::Create("Figure");
            root.transform().SetPosition({1.5f * static_cast<float>(i % side), kinematic ? 0.0f : 0.3f,
                                          1.5f * static_cast<float>(i / side)});
            ragdolls.push_back(BuildRagdoll(root, {.kinematic = kinematic}));
        }
    }
};

// The timed loops live in functions of their own, so a profiler can count their instructions
// apart from the set-up and the warm-up (callgrind's --toggle-collect).
template <class Step>
[[gnu::noinline]] void OurTimedSteps(IsolatedRun& run, Step& oneStep) {
    run.Time([&] {
        for (int64_t i = 0; i < run.iterations; ++i) oneStep();
    });
}
template <class Step>
[[gnu::noinline]] void PlainTimedSteps(IsolatedRun& run, Step& oneStep) {
    run.Time([&] {
        for (int64_t i = 0; i < run.iterations; ++i) oneStep();
    });
}

void Explode(const Crowd& crowd, int index) {
    const Vector3 center = ExplosionCenter(index, static_cast<int>(crowd.ragdolls.size()));
    for (const Ragdoll& r : crowd.ragdolls) r.AddExplosionForce(kForce, center, kRadius, kUpward);
}

void ReportSteadyState(IsolatedRun& run, int crowd, uint64_t allocations, uint64_t bulletAllocations) {
    const double steps = static_cast<double>(run.iterations);
    run.counters["allocs/step"] = static_cast<double>(allocations) / steps;
    run.counters["bt_allocs/step"] = static_cast<double>(bulletAllocations) / steps;
    run.counters["bodies"] = static_cast<double>(crowd * static_cast<int>(kRagdollBoneCount));
}

void BM_OurLayer(benchmark::State& state) {
    RunIsolated(state, [&](IsolatedRun& run) {
        const int count = static_cast<int>(state.range(0));
        Crowd crowd(count);
        int step = 0;
        auto oneStep = [&] {
            if (step % kStepsPerExplosion == 0) Explode(crowd, step / kStepsPerExplosion);
            crowd.engine.Step(kFrame);
            ++step;
        };
        for (int i = 0; i < kWarmUpSteps; ++i) oneStep();
        const uint64_t allocations = alloc_counter::Count(), bullet = bullet_alloc_counter::Count();
        OurTimedSteps(run, oneStep);
        ReportSteadyState(run, count, alloc_counter::Count() - allocations,
                          bullet_alloc_counter::Count() - bullet);
        run.counters["awake"] = static_cast<double>(Physics::World().AwakeBodyCount());
        double height = 0;
        for (const Ragdoll& r : crowd.ragdolls)
            for (const auto& b : r.bodies) height += b->BulletBody()->getWorldTransform().getOrigin().y();
        run.counters["mean_y"] = height / static_cast<double>(count * static_cast<int>(kRagdollBoneCount));
    });
}

// Characters standing still: every bone kinematic and unmoved, so no body should be active.
void BM_StandingKinematicCrowd(benchmark::State& state) {
    RunIsolated(state, [&](IsolatedRun& run) {
        const int count = static_cast<int>(state.range(0));
        Crowd crowd(count, /*kinematic=*/true);
        auto oneStep = [&] { crowd.engine.Step(kFrame); };
        for (int i = 0; i < kWarmUpSteps; ++i) oneStep();
        const uint64_t allocations = alloc_counter::Count(), bullet = bullet_alloc_counter::Count();
        OurTimedSteps(run, oneStep);
        ReportSteadyState(run, count, alloc_counter::Count() - allocations,
                          bullet_alloc_counter::Count() - bullet);
        int active = 0;
        for (const Ragdoll& r : crowd.ragdolls)
            for (const auto& b : r.bodies) active += b->BulletBody()->isActive() ? 1 : 0;
        run.counters["active"] = active;
    });
}

// The same bodies and joints, copied into a world of Bullet's own and stepped directly.
struct PlainWorld : PlainBulletWorld {
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    // A plain program's ground: a body of mass 0, which Bullet adds static and asleep.
    btRigidBody ground{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape)};

    explicit PlainWorld(const Crowd& crowd) : PlainBulletWorld(Physics::World().Settings().sleepTime) {
        const PhysicsSettings& settings = Physics::World().Settings();
        world.setGravity(btVector3(settings.gravity.x, settings.gravity.y, settings.gravity.z));
        world.getSolverInfo().m_numIterations = settings.solverIterations;
        world.setForceUpdateAllAabbs(false);
        world.addRigidBody(&ground);
        // Ours entered bone by bone as each ragdoll was built.
        for (const Ragdoll& r : crowd.ragdolls)
            for (const auto& ours : r.bodies) AddCopy(*ours, ExactInfo(*ours));
        for (const Ragdoll& r : crowd.ragdolls)
            for (const auto& ours : r.joints) AddCopy(*ours);
    }
    ~PlainWorld() { world.removeRigidBody(&ground); }

    // Everything of ours that Bullet reads, sleeping and bounce included.
    static btRigidBody::btRigidBodyConstructionInfo ExactInfo(const Rigidbody& ours) {
        const btRigidBody& from = *ours.BulletBody();
        btRigidBody::btRigidBodyConstructionInfo info = CopiedInfo(ours);
        info.m_spinningFriction = from.getSpinningFriction();
        info.m_linearSleepingThreshold = from.getLinearSleepingThreshold();
        info.m_angularSleepingThreshold = from.getAngularSleepingThreshold();
        info.m_restitution = from.getRestitution();
        return info;
    }
    void Explode(int index, int crowd) { Blast(ExplosionCenter(index, crowd), kForce, kRadius, kUpward); }
};

void BM_PlainBullet(benchmark::State& state) {
    RunIsolated(state, [&](IsolatedRun& run) {
        const int count = static_cast<int>(state.range(0));
        Crowd crowd(count);  // never stepped: its bodies and joints are only copied
        PlainWorld plain(crowd);
        int step = 0;
        auto oneStep = [&] {
            if (step % kStepsPerExplosion == 0) plain.Explode(step / kStepsPerExplosion, count);
            plain.world.stepSimulation(kStep, 0, kStep);
            ++step;
        };
        for (int i = 0; i < kWarmUpSteps; ++i) oneStep();
        const uint64_t allocations = alloc_counter::Count(), bullet = bullet_alloc_counter::Count();
        PlainTimedSteps(run, oneStep);
        ReportSteadyState(run, count, alloc_counter::Count() - allocations,
                          bullet_alloc_counter::Count() - bullet);
        int awake = 0;
        double height = 0;
        for (auto& b : plain.bodies) {
            awake += b->isActive() ? 1 : 0;
            height += b->getWorldTransform().getOrigin().y();
        }
        run.counters["awake"] = awake;
        // Equal to ours when both runs simulate the very same thing.
        run.counters["mean_y"] = height / static_cast<double>(plain.bodies.size());
    });
}

}  // namespace

BENCHMARK(BM_OurLayer)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(500)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBullet)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(500)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandingKinematicCrowd)
    ->Arg(50)
    ->Iterations(500)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
