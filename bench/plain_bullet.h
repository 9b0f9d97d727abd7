// A Bullet world of its own, filled with copies of our bodies and joints, for the benchmarks
// that hold our layer against Bullet driven directly.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/physics.h"

// The push Rigidbody::AddExplosionForce gives a body at `origin`, with the same arithmetic:
// away from the centre lowered by `upward`, `amount` falling off linearly to nothing at
// `radius`; none beyond it.
inline std::optional<btVector3> ExplosionPush(const btVector3& origin, const Vector3& center, float amount,
                                              float radius, float upward) {
    const Vector3 at{origin.x(), origin.y(), origin.z()};
    const float distance = glm::length(at - center);
    if (distance >= radius) return std::nullopt;
    Vector3 direction = at - (center - Vectors::Up * upward);
    const float length = glm::length(direction);
    direction = length > 1e-6f ? direction / length : Vectors::Up;
    const Vector3 f = direction * (amount * (1.0f - distance / radius));
    return btVector3(f.x, f.y, f.z);
}

struct PlainBulletWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;

    // Bullet keeps its sleep time in one process-wide value; a plain program sets it. The world
    // puts back what it found, so the benchmarks after it run as they would alone.
    explicit PlainBulletWorld(float sleepTime) : _sleepTimeBefore(gDeactivationTime) {
        gDeactivationTime = sleepTime;
    }
    PlainBulletWorld(const PlainBulletWorld&) = delete;
    PlainBulletWorld& operator=(const PlainBulletWorld&) = delete;
    ~PlainBulletWorld() {
        for (auto& j : joints) world.removeConstraint(j.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        gDeactivationTime = _sleepTimeBefore;
    }

    // Our body's shape, mass, place, damping and friction; Bullet's defaults for the rest.
    static btRigidBody::btRigidBodyConstructionInfo CopiedInfo(const Rigidbody& ours) {
        const btRigidBody& from = *ours.BulletBody();
        btVector3 inertia(0, 0, 0);
        from.getCollisionShape()->calculateLocalInertia(ours.Mass(), inertia);
        btRigidBody::btRigidBodyConstructionInfo info(
            ours.Mass(), nullptr, const_cast<btCollisionShape*>(from.getCollisionShape()), inertia);
        info.m_startWorldTransform = from.getWorldTransform();
        info.m_linearDamping = from.getLinearDamping();
        info.m_angularDamping = from.getAngularDamping();
        info.m_friction = from.getFriction();
        info.m_rollingFriction = from.getRollingFriction();
        return info;
    }
    // Bullet keeps bodies in the order they entered, and the solver's order matters: add the
    // copies in the order ours were made.
    void AddCopy(const Rigidbody& ours, const btRigidBody::btRigidBodyConstructionInfo& info) {
        world.addRigidBody(&MakeCopy(ours, info));
    }
    btRigidBody& MakeCopy(const Rigidbody& ours, const btRigidBody::btRigidBodyConstructionInfo& info) {
        auto body = std::make_unique<btRigidBody>(info);
        _copies[ours.BulletBody()] = body.get();
        return *bodies.emplace_back(std::move(body));
    }
    // The same frames and limits, between the copies of the joint's two bodies (made first).
    void AddCopy(const Joint& ours) { world.addConstraint(&MakeCopy(ours), true); }
    btTypedConstraint& MakeCopy(const Joint& ours) {
        btTypedConstraint* from = ours.BulletConstraint();
        btRigidBody& a = *_copies.at(&from->getRigidBodyA());
        btRigidBody& b = *_copies.at(&from->getRigidBodyB());
        std::unique_ptr<btTypedConstraint> copy;
        if (auto* cone = dynamic_cast<btConeTwistConstraint*>(from)) {
            auto c = std::make_unique<btConeTwistConstraint>(a, b, cone->getAFrame(), cone->getBFrame());
            c->setLimit(cone->getSwingSpan1(), cone->getSwingSpan2(), cone->getTwistSpan());
            copy = std::move(c);
        } else if (auto* hinge = dynamic_cast<btHingeConstraint*>(from)) {
            auto h = std::make_unique<btHingeConstraint>(a, b, hinge->getAFrame(), hinge->getBFrame());
            h->setLimit(hinge->getLowerLimit(), hinge->getUpperLimit());
            copy = std::move(h);
        }
        return *joints.emplace_back(std::move(copy));
    }

    // Every body within the radius, pushed with the same arithmetic as
    // Rigidbody::AddExplosionForce, so a run can stay bit for bit alike with ours.
    void Blast(const Vector3& center, float force, float radius, float upward) {
        for (auto& body : bodies) {
            const auto push =
                ExplosionPush(body->getWorldTransform().getOrigin(), center, force, radius, upward);
            if (!push) continue;
            body->applyCentralForce(*push);
            body->activate(true);
        }
    }
    size_t Awake() const {
        size_t awake = 0;
        for (const auto& b : bodies) awake += b->isActive() ? 1 : 0;
        return awake;
    }

private:
    float _sleepTimeBefore;
    std::map<const btRigidBody*, btRigidBody*> _copies;  // ours to its copy, for the joints
};
