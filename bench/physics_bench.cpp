// A crowd of ragdolls (11 bodies each) on the ground, pushed by an explosion every 0.5 s: the
// cost of one physics step through our layer, against the same bodies stepped by Bullet alone.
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

    explicit Crowd(int count) {
        GameObject::Create("Ground").AddComponent<PlaneCollider>();
        const int side = 1 + static_cast<int>(std::sqrt(static_cast<float>(count)));
        for (int i = 0; i < count; ++i) {
            auto& root = GameObject::Create("Figure");
            root.transform().SetPosition(
                {1.5f * static_cast<float>(i % side), 0.3f, 1.5f * static_cast<float>(i / side)});
            ragdolls.push_back(BuildRagdoll(root, {.kinematic = false}));
        }
    }
};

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
        crowd.engine.Step(kStep);
        ++step;
    };
    for (int i = 0; i < kWarmUpSteps; ++i) oneStep();
    const uint64_t allocations = alloc_counter::Count(), bullet = g_bulletAllocations;
    for (auto _ : state) oneStep();
    ReportSteadyState(state, alloc_counter::Count() - allocations, g_bulletAllocations - bullet);
    state.counters["awake"] = static_cast<double>(Physics::World().AwakeBodyCount());
}

// The same bodies and joints, copied into a world of Bullet's own and stepped directly.
struct PlainWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    btCollisionObject ground;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;

    explicit PlainWorld(const Crowd& crowd) {
        const PhysicsSettings& settings = Physics::World().Settings();
        world.setGravity(btVector3(settings.gravity.x, settings.gravity.y, settings.gravity.z));
        world.getSolverInfo().m_numIterations = settings.solverIterations;
        world.setForceUpdateAllAabbs(false);
        ground.setCollisionShape(&groundShape);
        world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        std::map<const btRigidBody*, btRigidBody*> copies;
        // Our world keeps bodies parents first; the solver's order matters, so use the same.
        std::vector<std::pair<int, const Rigidbody*>> ordered;
        for (const Ragdoll& r : crowd.ragdolls)
            for (const auto& ours : r.bodies) {
                int depth = 0;
                for (const Transform* t = ours->transform().Parent(); t; t = t->Parent()) ++depth;
                ordered.emplace_back(depth, ours.Get());
            }
        std::stable_sort(ordered.begin(), ordered.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (const auto& [depth, ours] : ordered) {
            {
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
        world.removeCollisionObject(&ground);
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
    for (auto _ : state) oneStep();
    ReportSteadyState(state, alloc_counter::Count() - allocations, g_bulletAllocations - bullet);
    int awake = 0;
    for (auto& b : plain.bodies) awake += b->isActive() ? 1 : 0;
    state.counters["awake"] = awake;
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
BENCHMARK_MAIN();
