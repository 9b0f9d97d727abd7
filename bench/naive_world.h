// What a first attempt would make of a crowd's ragdolls: the same bodies (shapes, masses,
// damping, friction) and joints (frames, limits) copied into a Bullet world of its own, every
// bone dynamic, a box ground a little larger than the field, Bullet's default sleeping, and a
// blast that pushes every body within its radius as Rigidbody::AddExplosionForce does. The
// benchmarks hold the game's frame against it.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "game/characters/char_controller.h"
#include "plain_bullet.h"

struct NaiveWorld : PlainBulletWorld {
    btBoxShape groundShape{btVector3(12, 0.5f, 12)};  // a little larger than the field
    std::unique_ptr<btRigidBody> ground;

    explicit NaiveWorld(const std::vector<ObjectPtr<CharController>>& characters)
        : PlainBulletWorld(2.0f) {  // Bullet's default sleep time
        world.setGravity(btVector3(0, -9.81f, 0));
        ground = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape, btVector3(0, 0, 0)));
        ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addRigidBody(ground.get());
        for (const auto& person : characters)
            for (Rigidbody* ours : person->gameObject().GetComponentsInChildren<Rigidbody>())
                AddCopy(*ours, CopiedInfo(*ours));
        for (const auto& person : characters)
            for (Joint* ours : person->gameObject().GetComponentsInChildren<Joint>()) AddCopy(*ours);
    }
    ~NaiveWorld() { world.removeRigidBody(ground.get()); }
};
