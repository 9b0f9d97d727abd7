// What a developer using Bullet directly would write for this game's crowd, to hold the game's
// frame against: the characters' bones (the same bodies and joints, copied from the game's)
// standing kinematic until a blast reaches them, then dynamic with their joints; the game's
// sleep time and thresholds; a ground plane; a character taken out of the world once its spine
// leaves the field; and every bone's pose read back each frame for drawing (Bullet's motion
// states hold the moving ones). No stand-ups, animation, trails or anything else of the game.
#pragma once

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <functional>
#include <memory>
#include <vector>

#include "game/characters/char_controller.h"
#include "plain_bullet.h"
#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"

// The crowds both crowd benchmarks run, the game's and the plain one's alike: 500 timed frames
// of 20, 40, 50 and 80 characters.
inline void CrowdSizes(benchmark::internal::Benchmark* b) {
    for (const int characters : {20, 40, 50, 80}) b->Arg(characters);
    b->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

struct PlainCrowd : PlainBulletWorld {
    struct Character {
        std::vector<btRigidBody*> bones;
        std::vector<btTypedConstraint*> joints;
        std::vector<float> masses;
        btRigidBody* spine = nullptr;
        bool ragdoll = false, out = false;
    };
    std::vector<Character> characters;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<Matrix4x4> drawn;                 // a matrix a bone, for the renderer
    std::function<bool(const Vector3&)> outside;  // of the field, for a ground point

    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    btRigidBody ground{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape)};

    PlainCrowd(const std::vector<ObjectPtr<CharController>>& crowd,
               std::function<bool(const Vector3&)> outsideField)
        : PlainBulletWorld(Physics::World().Settings().sleepTime), outside(std::move(outsideField)) {
        const PhysicsSettings& settings = Physics::World().Settings();
        world.setGravity(btVector3(settings.gravity.x, settings.gravity.y, settings.gravity.z));
        world.getSolverInfo().m_numIterations = settings.solverIterations;
        world.setForceUpdateAllAabbs(false);
        world.addRigidBody(&ground);
        for (const auto& person : crowd) AddCharacter(*person);
        drawn.resize(motions.size());
    }
    ~PlainCrowd() {
        // The base removes what is still in the world; taken-out ones are already out.
        world.removeRigidBody(&ground);
    }

    // Every standing character whose spine is within reach turns into a ragdoll; every bone
    // within the radius is pushed as Rigidbody::AddExplosionForce pushes, for one fixed step.
    // The push is an impulse of that step's worth: a force would be lost in a frame that holds
    // no step (Bullet clears the forces at every stepSimulation) and count twice in one of two.
    void Blast(const Vector3& center, float force, float radius, float upward) {
        for (Character& c : characters) {
            if (c.out) continue;
            const btVector3& s = c.spine->getWorldTransform().getOrigin();
            if (glm::length(Vector3{s.x(), 0, s.z()} - center) >= radius) continue;
            if (!c.ragdoll) MakeRagdoll(c);
            for (btRigidBody* bone : c.bones)
                Push(*bone, center, force * Time::FixedDeltaTime(), radius, upward);
        }
    }

    // One frame: the steps it holds, the characters out of the field taken out, the poses read.
    void Frame(float seconds, int maxSteps, float step) {
        world.stepSimulation(seconds, maxSteps, step);
        for (Character& c : characters)
            if (c.ragdoll && !c.out && outside(FromBt(c.spine->getWorldTransform().getOrigin()))) TakeOut(c);
        for (size_t i = 0; i < motions.size(); ++i)
            motions[i]->m_graphicsWorldTrans.getOpenGLMatrix(&drawn[i][0][0]);
    }

    size_t AwakeCount() const {
        size_t awake = 0;
        for (const Character& c : characters)
            if (c.ragdoll && !c.out)
                for (const btRigidBody* b : c.bones) awake += b->isActive() ? 1 : 0;
        return awake;
    }
    size_t OutCount() const {
        size_t out = 0;
        for (const Character& c : characters) out += c.out ? 1 : 0;
        return out;
    }

private:
    static Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

    void AddCharacter(const CharController& person) {
        Character& c = characters.emplace_back();
        const Rigidbody* spine =
            person.CharSpine ? person.CharSpine->gameObject().GetComponent<Rigidbody>() : nullptr;
        for (Rigidbody* ours : person.gameObject().GetComponentsInChildren<Rigidbody>()) {
            btRigidBody::btRigidBodyConstructionInfo info = CopiedInfo(*ours);
            info.m_linearSleepingThreshold = ours->BulletBody()->getLinearSleepingThreshold();
            info.m_angularSleepingThreshold = ours->BulletBody()->getAngularSleepingThreshold();
            // Drawn is the bone's pose: the body's frame less the collider's centre.
            const Collider* collider = ours->GetComponent<Collider>();
            const Vector3 centre =
                collider ? collider->Center() * ours->transform().LossyScale() : Vectors::Zero;
            const btTransform toBone(btQuaternion::getIdentity(), btVector3(-centre.x, -centre.y, -centre.z));
            info.m_motionState = motions
                                     .emplace_back(std::make_unique<btDefaultMotionState>(
                                         info.m_startWorldTransform * toBone, toBone))
                                     .get();
            // Standing: Bullet's kinematic body, mass 0 and the kinematic flag.
            c.masses.push_back(info.m_mass);
            info.m_mass = 0;
            info.m_localInertia = btVector3(0, 0, 0);
            btRigidBody& body = MakeCopy(*ours, info);
            body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            world.addRigidBody(&body);
            c.bones.push_back(&body);
            if (ours == spine) c.spine = &body;
        }
        if (!c.spine && !c.bones.empty()) c.spine = c.bones.front();
        for (Joint* ours : person.gameObject().GetComponentsInChildren<Joint>())
            c.joints.push_back(&MakeCopy(*ours));
    }

    void MakeRagdoll(Character& c) {
        c.ragdoll = true;
        for (size_t i = 0; i < c.bones.size(); ++i) {
            btRigidBody& b = *c.bones[i];
            world.removeRigidBody(&b);
            btVector3 inertia(0, 0, 0);
            b.getCollisionShape()->calculateLocalInertia(c.masses[i], inertia);
            b.setMassProps(c.masses[i], inertia);
            b.setCollisionFlags(b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            b.updateInertiaTensor();
            world.addRigidBody(&b);
            b.activate(true);
        }
        for (btTypedConstraint* j : c.joints) world.addConstraint(j, true);
    }

    void TakeOut(Character& c) {
        c.out = true;
        for (btTypedConstraint* j : c.joints) world.removeConstraint(j);
        for (btRigidBody* b : c.bones) world.removeRigidBody(b);
    }

    static void Push(btRigidBody& body, const Vector3& center, float impulse, float radius, float upward) {
        const auto push =
            ExplosionPush(body.getWorldTransform().getOrigin(), center, impulse, radius, upward);
        if (!push) return;
        body.applyCentralImpulse(*push);
        body.activate(true);
    }
};
