// Bodies, ray casts against layer masks, explosion forces and the kinematic switch.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/ragdoll_builder.h"
#include "support/engine_fixture.h"

namespace {

// The layers are distinct indices inside the 0..31 range that the last test relies on, so a mask
// made of one does not match a collider on the other.
constexpr int kGroundLayer = 8;
constexpr int kPropLayer = 9;
// Fifty steps make one simulated second, so RunFor(1.0, kStep) covers 50 steps and a limit of 300
// covers six seconds.
constexpr double kStep = 0.02;

// Each axis is compared on its own so that a failure names the component that is off. The
// tolerance is therefore per axis, and the distance between two accepted points can be a little
// larger than it.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The ground gets a collider but no Rigidbody, which makes it static. Its surface is the plane y =
// 0, and the resting heights below are counted from there. An engine has to be running before this
// is called.
GameObject& MakeGround() {
    auto& ground = GameObject::Create("Ground");
    ground.SetLayer(kGroundLayer);
    ground.AddComponent<PlaneCollider>();
    return ground;
}

// The fixture supplies the engine and log that the TEST_F bodies use. Tests that need a new world
// for each case use plain TEST and build an Engine inside their loop instead.
class PhysicsTest : public EngineTest {};

}  // namespace

// No step runs between creating the colliders and casting, so the query has to see freshly placed
// objects without waiting for the simulation.
TEST_F(PhysicsTest, RaycastHitsOnlyCollidersOnTheMaskedLayers) {
    MakeGround();
    auto& crate = GameObject::Create("Crate");
    crate.SetLayer(kPropLayer);
    // The default box is one unit high, so with its centre at 0.5 it stands on the ground and its
    // top is at y = 1, the height the crate hits expect.
    crate.transform().SetPosition({0, 0.5f, 0});
    crate.AddComponent<BoxCollider>();

    // For a miss, point and object are placeholders: the loop moves on before reading them, so a
    // null object name is not compared.
    struct Case {
        const char* what;
        Ray ray;
        float maxDistance;
        LayerMask mask;
        bool hits;
        Vector3 point;
        const char* object;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The short ray starts at y = 10 and ends at 0.5, just above the ground, with x = 5 keeping it
    // clear of the crate. The slanted direction (3, -4, 0) has length 5, not 1, and its hit lies
    // 5000 units away, so distances must come out in world units whatever the length of the
    // direction passed in.
    const Case cases[] = {
        {"ground only: passes through the crate",
         Ray({0, 10, 0}, {0, -1, 0}),
         inf,
         LayerMask::Of({kGroundLayer}),
         true,
         {0, 0, 0},
         "Ground"},
        {"props only: stops on the crate's top",
         Ray({0, 10, 0}, {0, -1, 0}),
         inf,
         LayerMask::Of({kPropLayer}),
         true,
         {0, 1, 0},
         "Crate"},
        {"everything: the first collider",
         Ray({0, 10, 0}, {0, -1, 0}),
         inf,
         LayerMask::Everything(),
         true,
         {0, 1, 0},
         "Crate"},
        {"no layer: nothing", Ray({0, 10, 0}, {0, -1, 0}), inf, LayerMask::Nothing(), false, {}, nullptr},
        {"the sky: a miss", Ray({0, 10, 0}, {0.3f, 1, 0}), inf, LayerMask::Everything(), false, {}, nullptr},
        {"too short to reach the ground",
         Ray({5, 10, 0}, {0, -1, 0}),
         9.5f,
         LayerMask::Of({kGroundLayer}),
         false,
         {},
         nullptr},
        {"a slanted ray from far away lands precisely",
         Ray({-3000, 4000, 0}, {3, -4, 0}),
         inf,
         LayerMask::Of({kGroundLayer}),
         true,
         {0, 0, 0},
         "Ground"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        // This is an assertion rather than an expectation because the lines below read the hit
        // record, which means something only after a hit.
        ASSERT_EQ(Physics::Raycast(c.ray, hit, c.maxDistance, c.mask), c.hits);
        if (!c.hits) continue;
        ExpectNear(hit.point, c.point, 1e-3f);
        // For the slanted ray this compares against 5000, where neighbouring floats are about
        // 0.0005 apart, so the tolerance leaves room for only a couple of rounding steps.
        EXPECT_NEAR(hit.distance, glm::length(c.point - c.ray.origin), 1e-3f);
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.collider->gameObject().Name(), c.object);
    }
}

// The second cast follows SetLayer with no step in between, so a layer copied into the physics
// world at the last step would give the old answer.
TEST_F(PhysicsTest, RaycastReadsTheLayerAtTheTimeOfTheCast) {
    auto& crate = GameObject::Create("Crate");
    crate.AddComponent<SphereCollider>();
    const Ray down({0, 5, 0}, {0, -1, 0});
    EXPECT_FALSE(Physics::Raycast(down, 100, LayerMask::Of({kPropLayer})));
    crate.SetLayer(kPropLayer);
    EXPECT_TRUE(Physics::Raycast(down, 100, LayerMask::Of({kPropLayer})));
}

// The expected push is force times (1 - distance / radius), applied for one step. A zero radius
// switches the falloff off.
TEST_F(PhysicsTest, ExplosionForcePushesByDistanceWithinTheRadius) {
    struct Case {
        const char* what;
        Vector3 body;
        Vector3 center;
        float radius, upwards;
        Vector3 direction;  // expected, unit or zero
        float falloff;
    };
    // An upward modifier of 1 acts as if the centre were one unit lower, so a body at (1, 0, 0) is
    // pushed along (1, 1, 0). The falloff still uses the real distance, 1 - 1/2 = 0.5; the lowered
    // centre would give about 0.29.
    const Vector3 lifted = glm::normalize(Vector3{1, 1, 0});
    const Case cases[] = {
        {"beyond the radius: no push", {5, 0, 0}, {0, 0, 0}, 4, 0, {0, 0, 0}, 0},
        {"exactly at the radius: no push", {4, 0, 0}, {0, 0, 0}, 4, 0, {0, 0, 0}, 0},
        {"at the centre: full push, upwards", {0, 0, 0}, {0, 0, 0}, 4, 0, {0, 1, 0}, 1},
        {"half way: half the push, straight away", {2, 0, 0}, {0, 0, 0}, 4, 0, {1, 0, 0}, 0.5f},
        {"a quarter of the way, on z", {0, 0, -1}, {0, 0, 0}, 4, 0, {0, 0, -1}, 0.75f},
        {"the upward modifier lifts the direction, not the falloff",
         {1, 0, 0},
         {0, 0, 0},
         2,
         1,
         lifted,
         0.5f},
        {"zero radius: full push at any distance", {30, 0, 0}, {0, 0, 0}, 0, 0, {1, 0, 0}, 1},
    };
    const float force = 100, mass = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& go = GameObject::Create("Body");
        go.transform().SetPosition(c.body);
        // The sphere's size must not enter the falloff. At distance 4 with radius 4 the nearest
        // surface point is at 3.75, and measuring to it would leave a small push where the case
        // expects none.
        go.AddComponent<SphereCollider>({.radius = 0.25f});
        // Without gravity the velocity after the step comes from the explosion alone.
        auto& body = go.AddComponent<Rigidbody>({.mass = mass, .useGravity = false});
        body.AddExplosionForce(force, c.center, c.radius, c.upwards);
        // The call only accumulates a force; velocity changes when the step integrates it.
        EXPECT_EQ(body.Velocity(), Vectors::Zero) << "the force acts in the next step";
        engine.Step(kStep);
        // A full push gives 100 * 1 * 0.02 / 2 = 1 unit per second, and the half-way case gives
        // 0.5.
        ExpectNear(body.Velocity(), c.direction * (force * c.falloff * float(kStep) / mass), 1e-4f);
        // The cases share one world, so the body is removed at once; otherwise the next one could
        // overlap it and pick up contact forces.
        DestroyImmediate(&go);
    }
}

TEST_F(PhysicsTest, ExplosionWakesASleepingBody) {
    MakeGround();
    auto& ball = GameObject::Create("Ball");
    ball.transform().SetPosition({0, 0.5f, 0});
    ball.AddComponent<SphereCollider>();
    auto& body = ball.AddComponent<Rigidbody>();
    // The ball starts in contact with the ground, so it only has to stay still until it sleeps.
    // Without this precondition the test would not exercise waking.
    ASSERT_TRUE(engine.RunUntil([&] { return body.IsSleeping(); }, 200, kStep));
    // The centre is 0.5 below the ball and the radius is 5, so nine tenths of the force, 450, acts
    // straight up.
    body.AddExplosionForce(500, {0, 0, 0}, 5, 0);
    engine.Step(kStep);
    EXPECT_FALSE(body.IsSleeping());
    EXPECT_GT(body.Velocity().y, 1.0f);
}

TEST_F(PhysicsTest, DynamicBodyWritesItsPoseBackAndComesToSleepOnTheGround) {
    MakeGround();
    auto& ball = GameObject::Create("Ball");
    ball.transform().SetPosition({1, 3, 2});
    ball.AddComponent<SphereCollider>({.radius = 0.5f});
    auto& body = ball.AddComponent<Rigidbody>();
    engine.RunFor(0.5, kStep);
    // At 9.81 units per second squared, half a second of free fall covers about 1.2 units, taking
    // the ball from 3 to roughly 1.8. This shows that the pose reaches the transform while the
    // body is still moving.
    EXPECT_LT(ball.transform().Position().y, 2.0f);
    ASSERT_TRUE(engine.RunUntil([&] { return body.IsSleeping(); }, 300, kStep));
    // The resting height equals the radius, and x and z keep their starting values because nothing
    // pushes sideways.
    ExpectNear(ball.transform().Position(), {1, 0.5f, 2}, 0.02f);
    // The comparison is exact: a sleeping body must report zero, not a small leftover speed.
    EXPECT_EQ(body.Velocity(), Vectors::Zero);
}

TEST_F(PhysicsTest, KinematicBonesFollowTheirTransforms) {
    auto& root = GameObject::Create("Figure");
    Ragdoll ragdoll = BuildRagdoll(root);
    // The figure is moved and one arm turned after the bodies were built, so the step has to carry
    // both a root move and a local rotation into them.
    root.transform().SetPosition({4, 0, -2});
    ragdoll.Bone(RagdollBone::UpperArmLeft).SetLocalRotation(Quaternions::Euler(0, 0, -30));
    engine.Step(kStep);
    for (const auto& body : ragdoll.bodies) {
        SCOPED_TRACE(body->gameObject().Name());
        const Transform& t = body->transform();
        // A body's position is the centre of its collider, not the origin of the bone, so the
        // collider centre is taken through the transform before comparing.
        ExpectNear(body->Position(), t.TransformPoint(body->GetComponent<Collider>()->Center()), 1e-5f);
    }
}

TEST_F(PhysicsTest, KinematicSwitchKeepsThePose) {
    // With gravity off, any drift after the switch must come from the joints or from a wrong
    // starting pose.
    Physics::SetGravity(Vectors::Zero);
    auto& root = GameObject::Create("Figure");
    root.transform().SetPositionAndRotation({3, 0, 2}, Quaternions::Euler(0, 30, 0));
    Ragdoll ragdoll = BuildRagdoll(root);
    // An animated pose within the joint limits.
    ragdoll.Bone(RagdollBone::UpperArmRight).SetLocalRotation(Quaternions::Euler(-25, 0, 20));
    ragdoll.Bone(RagdollBone::Spine).SetLocalRotation(Quaternions::Euler(10, 0, 0));
    // The step brings the kinematic bodies to the animated pose. Switching to dynamic before it
    // would start the simulation from the pose the bodies were built in.
    engine.Step(kStep);
    std::vector<Vector3> before;
    // Positions are stored in the order of ragdoll.bodies, and both loops below match them by
    // index.
    for (const auto& b : ragdoll.bodies) before.push_back(b->transform().Position());

    ragdoll.SetKinematic(false);
    engine.RunFrames(10, kStep);
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(ragdoll.bodies[i]->gameObject().Name());
        EXPECT_FALSE(ragdoll.bodies[i]->IsKinematic());
        ExpectNear(ragdoll.bodies[i]->transform().Position(), before[i], 1e-3f);
    }

    // Switching back hands control to the transforms, which must already hold the simulated pose
    // or the bones would jump.
    ragdoll.SetKinematic(true);
    engine.RunFrames(2, kStep);
    for (size_t i = 0; i < before.size(); ++i)
        ExpectNear(ragdoll.bodies[i]->transform().Position(), before[i], 1e-3f);
}

TEST_F(PhysicsTest, DroppedRagdollComesToRestWithItsJointsTogether) {
    MakeGround();
    auto& root = GameObject::Create("Figure");
    root.transform().SetPosition({0, 0.3f, 0});
    Ragdoll ragdoll = BuildRagdoll(root);
    // Lets the bodies reach the raised figure while still kinematic, before they are released.
    engine.Step(kStep);
    ragdoll.SetKinematic(false);
    ragdoll.AddExplosionForce(400, {0.3f, 0.2f, -0.4f}, 4, 1);

    float widestGap = 0;
    const bool rested = engine.RunUntil(
        [&] {
            // The predicate also records the widest gap each time it is asked, so a joint that
            // opens during the fall and closes again still fails the check below.
            widestGap = std::max(widestGap, ragdoll.MaxJointGap());
            // The figure is also slow just after its release, so the time condition keeps that
            // moment from counting as rest.
            return Time::TimeSinceStart() > 0.5 && ragdoll.MaxSpeed() < 0.05f;
        },
        250, kStep);
    ASSERT_TRUE(rested) << "still moving at " << ragdoll.MaxSpeed() << " after " << Time::TimeSinceStart()
                        << " s";
    EXPECT_LT(widestGap, 0.05f);
    const float pelvisHeight = ragdoll.Bone(RagdollBone::Pelvis).Position().y;
    EXPECT_GT(pelvisHeight, 0.0f);
    EXPECT_LT(pelvisHeight, 0.4f) << "lies on the ground";

    const Vector3 restingAt = ragdoll.Bone(RagdollBone::Pelvis).Position();
    // One more second, with the speed checked after each step. Creeping just under 0.05 units per
    // second could still move the pelvis almost 0.05 units, which the tighter position check after
    // the loop catches.
    for (int i = 0; i < 50; ++i) {
        engine.Step(kStep);
        ASSERT_LT(ragdoll.MaxSpeed(), 0.05f) << "stays at rest";
    }
    ExpectNear(ragdoll.Bone(RagdollBone::Pelvis).Position(), restingAt, 0.01f);
}

TEST_F(PhysicsTest, ABoneTurnedDynamicHangsFromItsKinematicParent) {
    auto& root = GameObject::Create("Figure");
    Ragdoll ragdoll = BuildRagdoll(root);  // every bone kinematic: the joints have nothing to do
    engine.RunFrames(5, kStep);
    Rigidbody& forearm = ragdoll.Body(RagdollBone::LowerArmLeft);
    // The first bone has no joint, so a bone's joint sits one place before the bone's own index.
    const Joint& elbow = *ragdoll.joints[static_cast<size_t>(RagdollBone::LowerArmLeft) - 1];
    const Vector3 start = forearm.transform().Position();

    // Only the forearm is released; the upper arm stays kinematic and acts as a fixed support.
    forearm.SetIsKinematic(false);
    engine.RunFor(1.0, kStep);
    // The gap is measured between the two bodies' own ideas of the anchor point, which coincide
    // when the joint holds.
    EXPECT_LT(glm::length(elbow.AnchorOnBody() - elbow.AnchorOnConnectedBody()), 0.02f)
        << "held at the elbow";
    // Gravity is on here. Without the joint, one second of free fall would take the forearm
    // several units away.
    EXPECT_LT(glm::distance(forearm.transform().Position(), start), 0.05f);
}

namespace {
// Runs an action once: in the next per-step moment (before the physics of that step) or right
// after the next physics step, as the ragdoll's joint keeper does.
struct StepHook final : Behaviour {
    std::function<void()> beforeStep, afterStep;
    void FixedUpdate() override {
        // The exchange empties the member before the action runs, so it is not repeated at the
        // next step and the action could even store a successor.
        if (beforeStep) std::exchange(beforeStep, {})();
    }
    void Start() override { StartCoroutine(AfterSteps()); }
    Routine AfterSteps() {
        for (;;) {
            // Yielding comes first, so an action runs only once a physics step has finished, and
            // the loop then waits for the next one.
            co_yield WaitForFixedUpdate{};
            if (afterStep) std::exchange(afterStep, {})();
        }
    }
};
}  // namespace

// The write-back leaves a moving bone's pose in its body, read when asked. Bones and figures are
// also moved between steps (the joint keeper teleports bones after a step, a stand-up moves the
// figure): a moved bone carries its children along, and after the next step every bone is
// where its body is.
TEST(Physics, ABoneMovedBetweenStepsCarriesItsChildrenAndEveryBoneStaysOnItsBody) {
    const Vector3 delta{0.3f, 0.1f, 0};
    struct Case {
        const char* what;
        // arrange only arms the hook. The stored action runs later, inside the Step call, and
        // refers to the ragdoll and carriedTo, so both must outlive that step; they are locals of
        // the same loop pass.
        std::function<void(StepHook&, Ragdoll&, Vector3& carriedTo)> arrange;
    };
    const Case cases[] = {
        {"nothing moves it", [](StepHook&, Ragdoll&, Vector3&) {}},
        {"the spine teleported right after a step",
         [&](StepHook& hook, Ragdoll& r, Vector3& carriedTo) {
             hook.afterStep = [&r, &carriedTo, delta] {
                 Transform& spine = r.Bone(RagdollBone::Spine);
                 // The head's target is read before the spine moves. Reading it afterwards would
                 // count the offset twice if the child had been carried along.
                 carriedTo = r.Bone(RagdollBone::Head).Position() + delta;
                 r.Body(RagdollBone::Spine).Teleport(spine.Position() + delta, spine.Rotation());
             };
         }},
        {"the figure moved in a per-step moment, before the physics",
         [&](StepHook& hook, Ragdoll& r, Vector3& carriedTo) {
             hook.beforeStep = [&r, &carriedTo, delta] {
                 carriedTo = r.Bone(RagdollBone::Head).Position() + delta;
                 r.root->transform().SetPosition(r.root->transform().Position() + delta);
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine fresh;
        Physics::SetGravity(Vectors::Zero);
        auto& root = GameObject::Create("Figure");
        Ragdoll ragdoll = BuildRagdoll(root, {.kinematic = false});
        auto& hook = GameObject::Create("Hook").AddComponent<StepHook>();
        ragdoll.AddExplosionForce(100, {0.5f, 0.5f, 0.5f}, 4, 0);  // every bone moving
        // Gets the bones moving and gives the hook's Start a chance to launch its coroutine before
        // an action is armed.
        fresh.RunFrames(3, kStep);
        // Not-a-number marks that no move took place, so the case that moves nothing skips the
        // head check.
        Vector3 carriedTo{std::nanf("")};
        c.arrange(hook, ragdoll, carriedTo);
        fresh.Step(kStep);
        if (!std::isnan(carriedTo.x))
            ExpectNear(ragdoll.Bone(RagdollBone::Head).Position(), carriedTo, 0.01f);  // one step's motion
        // The teleport happens after the physics of the first step, so a second step is needed
        // before bodies and transforms can be compared for all the cases.
        fresh.Step(kStep);
        for (const auto& body : ragdoll.bodies) {
            const Transform& t = body->transform();
            SCOPED_TRACE(t.gameObject().Name());
            ExpectNear(body->Position(), t.TransformPoint(body->GetComponent<Collider>()->Center()), 1e-4f);
            // A quaternion and its negative describe the same rotation, so the absolute value of
            // the dot product is compared with 1.
            EXPECT_NEAR(std::abs(glm::dot(body->Rotation(), t.Rotation())), 1.0f, 1e-5f);
            // The world position must also agree with the parent's pose and the local position,
            // which exposes a child left with an outdated local pose.
            ExpectNear(t.Position(), t.Parent()->TransformPoint(t.LocalPosition()), 1e-4f);
        }
    }
}

TEST_F(PhysicsTest, DestroyedBodyReleasesItsJointsAndTheWorldEndsWithTheEngine) {
    auto& root = GameObject::Create("Figure");
    Ragdoll ragdoll = BuildRagdoll(root, {.kinematic = false});
    engine.Step(kStep);
    Joint& neck = *ragdoll.joints[static_cast<size_t>(RagdollBone::Head) - 1];
    EXPECT_TRUE(neck.Connected());
    // Destroy takes effect later than the call, so a step follows before the results are checked.
    Destroy(&ragdoll.Bone(RagdollBone::Spine).gameObject());  // takes the head and arms with it
    engine.Step(kStep);
    // Index 0 is the spine's joint, which joined it to a bone that survives. The handle must
    // become empty instead of pointing at a destroyed joint.
    EXPECT_FALSE(ragdoll.joints[0]);
    EXPECT_EQ(Physics::World().BodyCount(), 5u);
    // Stepping on with the remaining bodies would bring out any constraint that still refers to a
    // removed one.
    engine.RunFrames(5, kStep);
}

TEST(Physics, StaticGroundSleepsAndABodyRestingOnItSleepsToo) {
    struct Case {
        const char* what;
        // The ground is made by a function so that it is created inside the loop, in the world of
        // the engine that exists at that point.
        std::function<GameObject&()> makeGround;
    };
    const Case cases[] = {
        {"a plane", []() -> GameObject& { return MakeGround(); }},
        {"a box",
         []() -> GameObject& {
             auto& box = GameObject::Create("Slab");
             // The slab is one unit thick, so its top is at y = 0 and the ball rests at the same
             // height as on the plane.
             box.transform().SetPosition({0, -0.5f, 0});
             box.AddComponent<BoxCollider>(BoxCollider::Definition{.size = {10, 1, 10}});
             return box;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine fresh;  // each case in a world of its own
        GameObject& ground = c.makeGround();
        // A collider without an attached body is what makes both kinds of ground static.
        EXPECT_EQ(ground.GetComponent<Collider>()->AttachedRigidbody(), nullptr);
        auto& ball = GameObject::Create("Ball");
        ball.transform().SetPosition({0, 2, 0});
        ball.AddComponent<SphereCollider>();
        auto& body = ball.AddComponent<Rigidbody>();
        fresh.Step(kStep);
        EXPECT_EQ(Physics::World().ActiveObjectCount(), 1u) << "only the falling ball, never the ground";
        ASSERT_TRUE(fresh.RunUntil([&] { return body.IsSleeping(); }, 300, kStep));
        ExpectNear(ball.transform().Position(), {0, 0.5f, 0}, 0.02f);
        EXPECT_EQ(Physics::World().ActiveObjectCount(), 0u);
    }
}

TEST_F(PhysicsTest, KinematicBodiesLeftAloneSleepButStillHoldAndPushBodies) {
    MakeGround();
    auto& root = GameObject::Create("Figure");
    BuildRagdoll(root);  // kinematic bones
    auto& platform = GameObject::Create("Platform");
    platform.transform().SetPosition({5, 1, 0});
    platform.AddComponent<BoxCollider>(BoxCollider::Definition{.size = {2, 0.2f, 2}});
    auto& platformBody = platform.AddComponent<Rigidbody>({.isKinematic = true});
    auto& ball = GameObject::Create("Ball");
    ball.transform().SetPosition({5, 2, 0});
    ball.AddComponent<SphereCollider>({.radius = 0.25f});
    auto& ballBody = ball.AddComponent<Rigidbody>();

    // A ball dropped on an unmoving kinematic platform comes to rest on it.
    ASSERT_TRUE(engine.RunUntil([&] { return ballBody.IsSleeping(); }, 300, kStep));
    // The platform's centre is at 1, half its thickness is 0.1 and the ball's radius is 0.25,
    // which adds up to 1.35.
    ExpectNear(ball.transform().Position(), {5, 1.35f, 0}, 0.02f);
    EXPECT_TRUE(platformBody.IsSleeping());
    EXPECT_EQ(Physics::World().ActiveObjectCount(), 0u)
        << "the standing figure and the platform cost nothing";

    struct Case {
        const char* what;
        // Both moves lift the platform by 0.2 in a single step. That is less than the ball's
        // radius of 0.25, so the ball's centre stays above the new surface and the contact pushes
        // it up, not down.
        std::function<void()> move;
    };
    const Case cases[] = {
        {"moved through its transform",
         [&] {
             platform.transform().Translate({0, 0.2f, 0}, Space::World);
         }},
        {"teleported",
         [&] {
             platformBody.Teleport(platform.transform().Position() + Vector3{0, 0.2f, 0},
                                   Quaternions::Identity);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(engine.RunUntil([&] { return ballBody.IsSleeping(); }, 300, kStep));
        // The height is read anew for each case because the platform is not lowered again: the
        // first case starts at about 1.35 and the second at about 1.55.
        const float restingAt = ball.transform().Position().y;
        c.move();
        // The step lets the platform's new pose reach the physics world, where the contact has to
        // wake the ball even though the platform had gone to sleep.
        engine.Step(kStep);
        EXPECT_FALSE(ballBody.IsSleeping()) << "the lifted platform wakes the ball";
        ASSERT_TRUE(engine.RunUntil([&] { return ballBody.IsSleeping(); }, 300, kStep));
        EXPECT_NEAR(ball.transform().Position().y, restingAt + 0.2f, 0.02f) << "and carries it up";
    }
}

TEST(Physics, JointedBodiesTouchEachOtherOnlyWhenTheJointEnablesIt) {
    // A bar hinged at the bottom edge of a fixed block, half sunk into it: a contact between the
    // two pushes the sunk half out and so turns the bar about the hinge.
    struct Case {
        const char* what;
        bool cone;
        bool enableCollision;
    };
    const Case cases[] = {
        {"hinge, collisions off", false, false},
        {"hinge, collisions on", false, true},
        {"character joint, collisions off", true, false},
        {"character joint, collisions on", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine fresh;
        // With no gravity only a contact can turn the bar, so a rotation tells whether the two
        // bodies touched.
        Physics::SetGravity(Vectors::Zero);
        auto& block = GameObject::Create("Block");
        block.AddComponent<BoxCollider>();
        auto& blockBody = block.AddComponent<Rigidbody>({.isKinematic = true});
        auto& bar = GameObject::Create("Bar");
        // The bar spans y from -0.6 to -0.4, so its upper 0.1 lies inside the block. Its x range
        // is -0.4 to 0.6, which puts most of it to the left of the hinge at x = 0.5, where the
        // push gets its leverage.
        bar.transform().SetPosition({0.1f, -0.5f, 0});
        bar.AddComponent<BoxCollider>(BoxCollider::Definition{.size = {1, 0.2f, 0.2f}});
        bar.AddComponent<Rigidbody>({.mass = 0.5f});
        const Vector3 edge{0.4f, 0, 0};  // the block's bottom right edge, in the bar's space
        // Both joint types are tried because each receives the collision flag through its own
        // definition.
        if (c.cone)
            bar.AddComponent<CharacterJoint>({.connectedBody = &blockBody,
                                              .anchor = edge,
                                              .axis = {1, 0, 0},
                                              .swingAxis = {0, 1, 0},
                                              .enableCollision = c.enableCollision});
        else
            bar.AddComponent<HingeJoint>({.connectedBody = &blockBody,
                                          .anchor = edge,
                                          .axis = {0, 0, 1},
                                          .useLimits = false,
                                          .enableCollision = c.enableCollision});
        fresh.RunFrames(50, kStep);
        // The angle is unsigned, so the check does not depend on which way the bar turns.
        const float turned = glm::degrees(glm::angle(bar.transform().Rotation()));
        if (c.enableCollision)
            EXPECT_GT(turned, 1.0f);
        else
            EXPECT_LT(turned, 0.01f);
    }
}

TEST(Physics, LayerCollisionMatrixLetsBodiesOnIgnoredLayersPassThroughEachOther) {
    constexpr int kA = 10, kB = 11, kC = 12;
    struct Case {
        const char* what;
        int left, right;
        std::vector<std::pair<int, int>> ignored;
        std::vector<std::pair<int, int>> restored;
        bool collide;
    };
    const Case cases[] = {
        {"nothing ignored", kA, kB, {}, {}, true},
        {"their pair ignored", kA, kB, {{kA, kB}}, {}, false},
        {"the pair ignored the other way round", kA, kB, {{kB, kA}}, {}, false},
        {"another pair ignored", kA, kC, {{kA, kB}}, {}, true},
        {"one layer ignoring itself", kA, kA, {{kA, kA}}, {}, false},
        {"ignored, then restored", kA, kB, {{kA, kB}}, {{kA, kB}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine fresh;
        Physics::SetGravity(Vectors::Zero);
        for (auto [a, b] : c.ignored) Physics::IgnoreLayerCollision(a, b);
        // Restoring runs after ignoring, so a pair found in both lists ends up colliding.
        for (auto [a, b] : c.restored) Physics::IgnoreLayerCollision(a, b, false);
        // The matrix is symmetric: asking in either order must give the same answer, whichever
        // order was used to set it.
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(c.left, c.right), !c.collide);
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(c.right, c.left), !c.collide);
        // Two balls rolling at each other along x.
        Rigidbody* balls[2];
        for (int i = 0; i < 2; ++i) {
            auto& go = GameObject::Create(i == 0 ? "Left" : "Right");
            go.SetLayer(i == 0 ? c.left : c.right);
            // The balls start 2 apart with radii of 0.25, so 1.5 separates their surfaces. Closing
            // at 4 units per second, they meet after about 0.375 s.
            go.transform().SetPosition({i == 0 ? -1.0f : 1.0f, 0, 0});
            go.AddComponent<SphereCollider>({.radius = 0.25f});
            balls[i] = &go.AddComponent<Rigidbody>({.angularDrag = 0});
            balls[i]->SetVelocity({i == 0 ? 2.0f : -2.0f, 0, 0});
        }
        fresh.RunFor(1.0, kStep);
        // After one second an unhindered left ball has travelled about 2 units, from -1 to the
        // positive side. If they collided, it is still on the negative side.
        EXPECT_EQ(balls[0]->transform().Position().x < 0, c.collide)
            << "left ball at " << balls[0]->transform().Position().x;
        // Rays do not follow the matrix.
        EXPECT_TRUE(
            Physics::Raycast(Ray({balls[1]->Position().x, 5, 0}, {0, -1, 0}), 10, LayerMask::Of({c.right})));
    }
}

TEST(Physics, RestingBodyFallsThroughOnceItsLayerNoLongerTouchesTheGround) {
    constexpr int kBall = 10;
    struct Case {
        const char* what;
        std::function<void(GameObject& ball)> change;
    };
    const Case cases[] = {
        {"the matrix changes", [](GameObject&) { Physics::IgnoreLayerCollision(kBall, kGroundLayer); }},
        {"the ball moves to an ignoring layer",
         [](GameObject& ball) {
             // The other layer is made to ignore the ground before the ball moves onto it, so the
             // layer change itself is what ends the contact.
             Physics::IgnoreLayerCollision(kBall + 1, kGroundLayer);
             ball.SetLayer(kBall + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine fresh;
        MakeGround();
        auto& ball = GameObject::Create("Ball");
        ball.SetLayer(kBall);
        ball.transform().SetPosition({0, 1, 0});
        ball.AddComponent<SphereCollider>();
        auto& body = ball.AddComponent<Rigidbody>();
        // The ball must be asleep before the change. The test then also covers waking it, since a
        // body left sleeping would stay where it is with nothing under it.
        ASSERT_TRUE(fresh.RunUntil([&] { return body.IsSleeping(); }, 300, kStep));
        c.change(ball);
        fresh.RunFor(1.0, kStep);
        // From its rest height of 0.5 the ball has to pass well below the plane, which a slight
        // sinking into the ground could not achieve.
        EXPECT_LT(ball.transform().Position().y, -1.0f);
    }
}

// A world's sleep time is its own: another world made after it, or a plain Bullet program in the
// same process setting Bullet's process-wide sleep time, does not change when its bodies sleep.
TEST(Physics, EachWorldSleepsAfterItsOwnSleepTimeWhateverElseTheProcessSets) {
    struct Case {
        const char* what;
        float sleepTime;
        std::function<void()> meanwhile;
    };
    // Declared outside the cases so that the second world stays alive while the first one is
    // stepped; it is released at the end of each pass.
    std::unique_ptr<PhysicsWorld> other;
    const Case cases[] = {
        {"a short sleep time", 0.2f, [] {}},
        {"a long sleep time", 1.0f, [] {}},
        {"another world made later with its own", 0.2f,
         [&] { other = std::make_unique<PhysicsWorld>(PhysicsSettings{.sleepTime = 3.0f}); }},
        {"Bullet's process-wide sleep time set by a plain program", 0.2f, [] { gDeactivationTime = 3.0f; }},
    };
    // gDeactivationTime is a global in Bullet, so its value is saved here and put back after each
    // case, keeping the change out of later cases and tests.
    const float processWide = gDeactivationTime;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine fresh;
        Physics::Configure({.sleepTime = c.sleepTime});
        MakeGround();
        auto& ball = GameObject::Create("Ball");
        ball.transform().SetPosition({0, 0.5f, 0});  // put down at rest
        ball.AddComponent<SphereCollider>();
        auto& body = ball.AddComponent<Rigidbody>();
        // Runs once the world and its bodies exist, so the interference comes after the world has
        // received its own sleep time.
        c.meanwhile();
        int steps = 0;
        while (!body.IsSleeping() && steps < 500) fresh.Step(kStep), ++steps;
        // Still for longer than the sleep time, then asleep with its island at the next step.
        EXPECT_GE(steps, static_cast<int>(c.sleepTime / kStep));
        // For 0.2 s the body must sleep after 10 to 13 steps, and for 1 s after 50 to 53. A leaked
        // sleep time of 3 s would need about 150 steps and fail here.
        EXPECT_LE(steps, static_cast<int>(c.sleepTime / kStep) + 3);
        other.reset();
        gDeactivationTime = processWide;
    }
    // Puts the default settings back so that the last sleep time is not left configured for later
    // tests.
    Physics::Configure({});
}

TEST_F(PhysicsTest, IgnoringALayerOutsideTheMatrixIsAnError) {
    Physics::IgnoreLayerCollision(3, kLayerCount);
    EXPECT_TRUE(log.Contains(LogType::Error, "layers are 0..31"));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, kLayerCount));
    // Layer 31 is the last valid one. Checking it shows that the rejected index was not clamped
    // onto its neighbour in the matrix.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 31));
}
