// A crowd of ragdolls (11 bodies each) on the ground, pushed by an explosion every 0.5 s: the
// cost of one physics step through our layer, against the same bodies stepped by Bullet alone;
// and a standing crowd whose bones are all kinematic, which should cost next to nothing.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "alloc_counter.h"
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

// Bullet allocates through its own hook, not operator new; count those too.
uint64_t g_bulletAllocations = 0;
void* CountedAlloc(size_t size) {
    ++g_bulletAllocations;
    return std::malloc(size);
}
void CountedFree(void* p) { std::free(p); }
const bool g_hooked = [] {
    btAlignedAllocSetCustom(CountedAlloc, CountedFree);
    return true;
}();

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
[[gnu::noinline]] void OurTimedSteps(benchmark::State& state, Step& oneStep) {
    for (auto _ : state) oneStep();
}
template <class Step>
[[gnu::noinline]] void PlainTimedSteps(benchmark::State& state, Step& oneStep) {
    for (auto _ : state) oneStep();
}

void Explode(const Crowd& crowd, int index) {
    const Vector3 center = ExplosionCenter(index, static_cast<int>(crowd.ragdolls.size()));
    for (const Ragdoll& r : crowd.ragdolls) r.AddExplosionForce(kForce, center, kRadius, kUpward);
}

void ReportSteadyState(benchmark::State& state, uint64_t allocations, uint64_t bulletAllocations) {
    const double steps = static_cast<double>(state.iterations());
    state.counters["allocs/step"] = static_cast<double>(allocations) / steps;
    state.counters["bt_allocs/step"] = static_cast<double>(bulletAllocations) / steps;
    state.counters["bodies"] = static_cast<double>(state.range(0) * kRagdollBoneCount);
}

void BM_OurLayer(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    int step = 0;
    auto oneStep = [&] {
        if (step % kStepsPerExplosion == 0) Explode(crowd, step / kStepsPerExplosion);
        crowd.engine.Step(kFrame);
        ++step;
    };
    for (int i = 0; i < kWarmUpSteps; ++i) oneStep();
    const uint64_t allocations = alloc_counter::Count(), bullet = g_bulletAllocations;
    OurTimedSteps(state, oneStep);
    ReportSteadyState(state, alloc_counter::Count() - allocations, g_bulletAllocations - bullet);
    state.counters["awake"] = static_cast<double>(Physics::World().AwakeBodyCount());
    double height = 0;
    for (const Ragdoll& r : crowd.ragdolls)
        for (const auto& b : r.bodies) height += b->BulletBody()->getWorldTransform().getOrigin().y();
    state.counters["mean_y"] = height / static_cast<double>(state.range(0) * kRagdollBoneCount);
}

// Characters standing still: every bone kinematic and unmoved, so no body should be active.
void BM_StandingKinematicCrowd(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)), /*kinematic=*/true);
    auto oneStep = [&] { crowd.engine.Step(kFrame); };
    for (int i = 0; i < kWarmUpSteps; ++i) oneStep();
    const uint64_t allocations = alloc_counter::Count(), bullet = g_bulletAllocations;
    OurTimedSteps(state, oneStep);
    ReportSteadyState(state, alloc_counter::Count() - allocations, g_bulletAllocations - bullet);
    int active = 0;
    for (const Ragdoll& r : crowd.ragdolls)
        for (const auto& b : r.bodies) active += b->BulletBody()->isActive() ? 1 : 0;
    state.counters["active"] = active;
}

// The same bodies and joints, copied into a world of Bullet's own and stepped directly.
struct PlainWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    // A plain program's ground: a body of mass 0, which Bullet adds static and asleep.
    btRigidBody ground{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;

    explicit PlainWorld(const Crowd& crowd) {
        const PhysicsSettings& settings = Physics::World().Settings();
        world.setGravity(btVector3(settings.gravity.x, settings.gravity.y, settings.gravity.z));
        world.getSolverInfo().m_numIterations = settings.solverIterations;
        world.setForceUpdateAllAabbs(false);
        world.addRigidBody(&ground);
        std::map<const btRigidBody*, btRigidBody*> copies;
        // The solver's order matters: Bullet keeps bodies in the order they entered, and ours
        // entered bone by bone as each ragdoll was built.
        for (const Ragdoll& r : crowd.ragdolls)
            for (const auto& ours : r.bodies) {
                const btRigidBody& from = *ours->BulletBody();
                btVector3 inertia(0, 0, 0);
                from.getCollisionShape()->calculateLocalInertia(ours->Mass(), inertia);
                btRigidBody::btRigidBodyConstructionInfo info(
                    ours->Mass(), nullptr, const_cast<btCollisionShape*>(from.getCollisionShape()), inertia);
                info.m_startWorldTransform = from.getWorldTransform();
                info.m_linearDamping = from.getLinearDamping();
                info.m_angularDamping = from.getAngularDamping();
                info.m_friction = from.getFriction();
                info.m_rollingFriction = from.getRollingFriction();
                info.m_spinningFriction = from.getSpinningFriction();
                info.m_linearSleepingThreshold = from.getLinearSleepingThreshold();
                info.m_angularSleepingThreshold = from.getAngularSleepingThreshold();
                info.m_restitution = from.getRestitution();
                auto body = std::make_unique<btRigidBody>(info);
                world.addRigidBody(body.get());
                copies[&from] = body.get();
                bodies.push_back(std::move(body));
            }
        for (const Ragdoll& r : crowd.ragdolls)
            for (const auto& ours : r.joints) {
                btTypedConstraint* from = ours->BulletConstraint();
                btRigidBody& a = *copies.at(&from->getRigidBodyA());
                btRigidBody& b = *copies.at(&from->getRigidBodyB());
                std::unique_ptr<btTypedConstraint> copy;
                if (auto* cone = dynamic_cast<btConeTwistConstraint*>(from)) {
                    auto c =
                        std::make_unique<btConeTwistConstraint>(a, b, cone->getAFrame(), cone->getBFrame());
                    c->setLimit(cone->getSwingSpan1(), cone->getSwingSpan2(), cone->getTwistSpan());
                    copy = std::move(c);
                } else if (auto* hinge = dynamic_cast<btHingeConstraint*>(from)) {
                    auto h =
                        std::make_unique<btHingeConstraint>(a, b, hinge->getAFrame(), hinge->getBFrame());
                    h->setLimit(hinge->getLowerLimit(), hinge->getUpperLimit());
                    copy = std::move(h);
                }
                world.addConstraint(copy.get(), true);
                joints.push_back(std::move(copy));
            }
    }
    ~PlainWorld() {
        for (auto& j : joints) world.removeConstraint(j.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeRigidBody(&ground);
    }

    // The same arithmetic as Rigidbody::AddExplosionForce, so both runs stay bit for bit alike.
    void Explode(int index, int crowd) {
        const Vector3 center = ExplosionCenter(index, crowd);
        for (auto& body : bodies) {
            const btVector3& o = body->getWorldTransform().getOrigin();
            const Vector3 at{o.x(), o.y(), o.z()};
            const float distance = glm::length(at - center);
            if (distance >= kRadius) continue;
            Vector3 direction = at - (center - Vectors::Up * kUpward);
            const float length = glm::length(direction);
            direction = length > 1e-6f ? direction / length : Vectors::Up;
            const Vector3 f = direction * (kForce * (1.0f - distance / kRadius));
            body->applyCentralForce(btVector3(f.x, f.y, f.z));
            body->activate(true);
        }
    }
};

void BM_PlainBullet(benchmark::State& state) {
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
    const uint64_t allocations = alloc_counter::Count(), bullet = g_bulletAllocations;
    PlainTimedSteps(state, oneStep);
    ReportSteadyState(state, alloc_counter::Count() - allocations, g_bulletAllocations - bullet);
    int awake = 0;
    double height = 0;
    for (auto& b : plain.bodies) {
        awake += b->isActive() ? 1 : 0;
        height += b->getWorldTransform().getOrigin().y();
    }
    state.counters["awake"] = awake;
    // Equal to ours when both runs simulate the very same thing.
    state.counters["mean_y"] = height / static_cast<double>(plain.bodies.size());
}

}  // namespace

BENCHMARK(BM_OurLayer)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(500)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBullet)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(500)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandingKinematicCrowd)->Arg(50)->Iterations(500)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
