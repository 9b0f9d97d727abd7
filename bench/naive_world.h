// What a first attempt would make of a crowd's ragdolls: the same bodies (shapes, masses,
// damping, friction) and joints (frames, limits) copied into a Bullet world of its own, every
// bone dynamic, a box ground a little larger than the field, Bullet's default sleeping, and a
// blast that pushes every body within its radius as Rigidbody::AddExplosionForce does. The
// benchmarks hold the game's frame against it.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <vector>

#include "game/characters/char_controller.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"

struct NaiveWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape groundShape{btVector3(12, 0.5f, 12)};  // a little larger than the field
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;

    explicit NaiveWorld(const std::vector<ObjectPtr<CharController>>& characters) {
        world.setGravity(btVector3(0, -9.81f, 0));
        gDeactivationTime = 2.0f;  // Bullet's own; our world set its shorter one when it was made
        ground = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape, btVector3(0, 0, 0)));
        ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addRigidBody(ground.get());
        std::map<const btRigidBody*, btRigidBody*> copies;
        for (const auto& person : characters)
            for (Rigidbody* ours : person->gameObject().GetComponentsInChildren<Rigidbody>()) {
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
                auto body = std::make_unique<btRigidBody>(info);
                world.addRigidBody(body.get());
                copies[&from] = body.get();
                bodies.push_back(std::move(body));
            }
        for (const auto& person : characters)
            for (Joint* ours : person->gameObject().GetComponentsInChildren<Joint>()) {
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
    ~NaiveWorld() {
        for (auto& j : joints) world.removeConstraint(j.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeRigidBody(ground.get());
    }

    // Every body within the radius, pushed as Rigidbody::AddExplosionForce pushes.
    void Blast(const Vector3& center, float force, float radius, float upward) {
        for (auto& body : bodies) {
            const btVector3& o = body->getWorldTransform().getOrigin();
            const Vector3 at{o.x(), o.y(), o.z()};
            const float distance = glm::length(at - center);
            if (distance >= radius) continue;
            Vector3 direction = at - (center - Vectors::Up * upward);
            const float length = glm::length(direction);
            direction = length > 1e-6f ? direction / length : Vectors::Up;
            const Vector3 f = direction * (force * (1.0f - distance / radius));
            body->applyCentralForce(btVector3(f.x, f.y, f.z));
            body->activate(true);
        }
    }
    size_t Awake() const {
        size_t awake = 0;
        for (const auto& b : bodies) awake += b->isActive() ? 1 : 0;
        return awake;
    }
};
