/*
 * Runs a Bullet simulation behind the engine's components and keeps two sets of poses in step, the
 * engine's transforms and Bullet's bodies. Colliders supply shapes, either as static objects of
 * their own or as the shape of a Rigidbody on the same object, and joints become constraints once
 * both their bodies are in the world. A step copies changed transforms into Bullet, simulates,
 * then lets moved bodies drive their transforms; version numbers on the transforms tell outside
 * changes from the simulation's own. The world is made on first use and freed when the engine is
 * destroyed, so settings have to come before that first use.
 */
#include "platform/physics/physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
// The order changes here: Bullet's constructor takes w last, while the engine's quaternion takes
// it first.
Quaternion FromBt(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Drag per second as Bullet's damping factor: velocity *= exp(-drag * dt).
btScalar Damping(float perSecond) { return 1.0f - std::exp(-std::max(0.0f, perSecond)); }

// A root has depth 0 and its child depth 1; AddBody sorts by this to keep parents ahead of
// children.
int Depth(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.Parent(); p; p = p->Parent()) ++depth;
    return depth;
}

// The settings live beside the world and not in it, so they can be set before it exists and are
// still there if another is made after FreeWorld.
struct WorldSlot {
    PhysicsWorld* world = nullptr;
    PhysicsSettings settings;
};
WorldSlot& Slot() {
    static WorldSlot slot;
    return slot;
}
void FreeWorld() {
    delete Slot().world;
    // Makes HasWorld false, so component destructors that run later do not try to leave a world
    // that is gone.
    Slot().world = nullptr;
}

// The closest hit whose collider's object is on a layer of the mask. The proxies' filter
// groups are the layer collision matrix's, which rays do not follow.
struct MaskedClosestRay final : btCollisionWorld::ClosestRayResultCallback {
    MaskedClosestRay(const btVector3& from, const btVector3& to, LayerMask m)
        : ClosestRayResultCallback(from, to), mask(m) {}
    LayerMask mask;
    // Replaces Bullet's group and mask test altogether. A body without a collider has a null user
    // pointer, so rays pass through it.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* collider = static_cast<const Collider*>(object->getUserPointer());
        return collider && mask.Contains(collider->gameObject().Layer());
    }
};

// Which proxies may pair: their layers must touch (filter group = the layer's bit, mask = the
// layers it touches), and static or kinematic objects never pair with each other.
struct LayerPairFilter final : btOverlapFilterCallback {
    // Both directions have to agree. For layers 2 and 5, bit 2 must be set in layer 5's mask and
    // bit 5 in layer 2's; if either is missing, the pair is refused.
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
            (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0)
            return false;
        return !(static_cast<const btCollisionObject*>(a->m_clientObject)->isStaticOrKinematicObject() &&
                 static_cast<const btCollisionObject*>(b->m_clientObject)->isStaticOrKinematicObject());
    }
};

bool IsLayer(int layer) { return layer >= 0 && layer < kLayerCount; }

// Frame of a joint: X along `axis`, Y as close to `secondary` as it can be.
Quaternion JointBasis(const Vector3& axis, const Vector3& secondary) {
    const Vector3 x = glm::normalize(axis);
    // Takes away the part of secondary that lies along x, which leaves the nearest perpendicular
    // direction.
    Vector3 y = secondary - x * glm::dot(secondary, x);
    // If secondary is parallel to the axis, nothing is left, so a world axis stands in: Y, or Z
    // when x is itself nearly vertical. For axis and secondary both (0,1,0), y becomes (0,0,1) and
    // z becomes (1,0,0).
    if (glm::length(y) < 1e-5f) y = std::abs(x.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{0, 0, 1};
    y = glm::normalize(y - x * glm::dot(y, x));
    const Vector3 z = glm::cross(x, y);
    return glm::quat_cast(glm::mat3(x, y, z));
}

}  // namespace

// A zero direction is kept as it is, since normalizing it would give NaN; Raycast then reports no
// hit for it.
Ray::Ray(const Vector3& o, const Vector3& d)
    : origin(o), direction(glm::length(d) > 0 ? glm::normalize(d) : d) {}

// ---- World ----------------------------------------------------------------------------------

// Bullet's own activation update with the world's sleep time where Bullet reads its
// process-wide `gDeactivationTime`, so two worlds in one process (or a plain Bullet program
// beside ours) each keep their own.
class SleepTimedWorld final : public btDiscreteDynamicsWorld {
public:
    SleepTimedWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                    btCollisionConfiguration* c, btScalar sleepTime)
        : btDiscreteDynamicsWorld(d, b, s, c), _sleepTime(sleepTime) {}

protected:
    void updateActivationState(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (!body) continue;
            body->updateDeactivation(timeStep);
            if (WantsSleeping(*body)) {
                if (body->isStaticOrKinematicObject()) {
                    body->setActivationState(ISLAND_SLEEPING);
                } else {
                    // Wanting to sleep is only a request: Bullet puts touching bodies to sleep as
                    // a group, once all of them want it.
                    if (body->getActivationState() == ACTIVE_TAG)
                        body->setActivationState(WANTS_DEACTIVATION);
                    if (body->getActivationState() == ISLAND_SLEEPING) {
                        // Clears leftover motion, so that a body woken later starts from rest.
                        body->setAngularVelocity(btVector3(0, 0, 0));
                        body->setLinearVelocity(btVector3(0, 0, 0));
                    }
                }
            } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
                body->setActivationState(ACTIVE_TAG);
            }
        }
    }

    // Bullet works out a kinematic body's velocity from where it was and where it is. Ours are
    // placed with no motion between (PullFromTransform sets both poses), so that velocity is
    // only the rounding noise of turning a basis into an angle (some 0.02 rad/s): they have
    // none, and a body resting against a standing figure is not spun by it.
    void saveKinematicState(btScalar) override {}

private:
    btScalar _sleepTime;

    // btRigidBody::wantsSleeping with this world's sleep time; 0 never sleeps.
    bool WantsSleeping(const btRigidBody& body) const {
        const int state = body.getActivationState();
        if (state == DISABLE_DEACTIVATION) return false;
        if (gDisableDeactivation || _sleepTime == btScalar(0)) return false;
        // A body already asleep or about to be stays so whatever its timer says, until something
        // activates it.
        if (state == ISLAND_SLEEPING || state == WANTS_DEACTIVATION) return true;
        // The timer grows while the body moves slower than its sleep thresholds. With a sleep time
        // of 0.5, a body slow for 0.4 s stays awake and one slow for 0.52 s asks to sleep.
        return body.getDeactivationTime() > _sleepTime;
    }
};

// Member order matters. The world is declared last, so it is built from finished parts and
// destroyed before them, and the filter outlives the broadphase that points to it.
struct PhysicsWorld::Bullet {
    explicit Bullet(float sleepTime) : world(&dispatcher, &broadphase, &solver, &configuration, sleepTime) {}
    LayerPairFilter filter;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SleepTimedWorld world;
};

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings)
    : _bullet(std::make_unique<Bullet>(settings.sleepTime)), _settings(settings) {
    // All bits set: at the start each layer touches every layer, itself included.
    _layerCollisions.fill(~0u);
    _bullet->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&_bullet->filter);
    _bullet->world.setGravity(ToBt(settings.gravity));
    _bullet->world.getSolverInfo().m_numIterations = settings.solverIterations;
    // Sleeping bodies and static geometry keep their bounds until they move.
    _bullet->world.setForceUpdateAllAabbs(false);
}

// Joints go first because their constraints refer to the bodies. Clearing the flags keeps the
// components' own destructors from trying to leave the world again.
PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the world (none should) must not reach it.
    for (Joint* j : std::vector<Joint*>(_joints)) j->Disconnect(*this), j->_registered = false;
    for (Rigidbody* b : _bodies) {
        _bullet->world.removeRigidBody(b->_body.get());
        b->_inWorld = false;
    }
    for (Collider* c : _statics) {
        _bullet->world.removeCollisionObject(c->_static.get());
        c->_inWorld = false;
    }
}

Vector3 PhysicsWorld::Gravity() const { return FromBt(_bullet->world.getGravity()); }
void PhysicsWorld::SetGravity(const Vector3& g) { _bullet->world.setGravity(ToBt(g)); }

// Leaves out kinematic bodies, which are awake only for the step after they are placed.
// ActiveObjectCount counts these and the statics too, so the two numbers can differ.
size_t PhysicsWorld::AwakeBodyCount() const {
    return static_cast<size_t>(std::count_if(_bodies.begin(), _bodies.end(), [](const Rigidbody* b) {
        return !b->_kinematic && b->_body->isActive();
    }));
}

size_t PhysicsWorld::ActiveObjectCount() const {
    const btCollisionObjectArray& objects = _bullet->world.getCollisionObjectArray();
    size_t active = 0;
    for (int i = 0; i < objects.size(); ++i) active += objects[i]->isActive() ? 1 : 0;
    return active;
}

void PhysicsWorld::Step(float seconds) {
    if (seconds <= 0) return;
    _stepping = true;
    // SetIsKinematic only raises this flag, so several switches between two steps cost one pass
    // over the joints.
    if (_jointsToUpdate) UpdateSolvedJoints();
    SyncFromTransforms();
    // With 0 as the substep limit, Bullet takes one step of exactly this length instead of saving
    // up time: 0.02 s in is 0.02 s simulated. Forces are cleared at the end of it, so they have to
    // be applied again for each step.
    _bullet->world.stepSimulation(seconds, 0, seconds);
    WriteBack();
    _stepping = false;
}

void PhysicsWorld::SyncFromTransforms() {
    for (Rigidbody* b : _bodies) {
        // Nothing reports a change of layer, so it is found by comparing with the layer the filter
        // was last set for.
        if (b->gameObject().Layer() != b->_filterLayer) {
            b->_filterLayer = b->gameObject().Layer();
            RefreshFilter(*b->_body, b->_filterLayer);
        }
        // PushToTransform records the version after its own write, so a difference here means that
        // something other than that write changed the transform.
        if (b->_transform->Version() == b->_syncedVersion) continue;
        // Kinematic bodies follow their (animated) transforms; a dynamic one was moved by code.
        b->PullFromTransform();
        if (!b->_kinematic) b->_body->activate(true);
    }
    for (Collider* c : _statics) {
        if (c->gameObject().Layer() != c->_filterLayer) {
            c->_filterLayer = c->gameObject().Layer();
            RefreshFilter(*c->_static, c->_filterLayer);
        }
        if (c->transform().Version() == c->_syncedVersion) continue;
        c->PlaceStatic();
        // Statics sleep, so Bullet leaves their bounds alone.
        _bullet->world.updateSingleAabb(c->_static.get());
    }
}

// A moving body's transform follows its Bullet frame, read only when something asks for the
// pose; the step that put a body to sleep still moved it. A sleeping body whose transform was
// carried along by a parent since is taken back where physics has it.
void PhysicsWorld::WriteBack() {
    for (Rigidbody* b : _bodies) {
        btRigidBody& body = *b->_body;
        if (b->_kinematic) {
            // A placed kinematic body was awake for one step; left alone it costs nothing.
            if (body.isActive()) body.forceActivationState(ISLAND_SLEEPING);
            continue;
        }
        const bool awake = body.isActive();
        if (awake || b->_awakeLastStep || b->_transform->Version() != b->_syncedVersion) b->PushToTransform();
        // A body that falls asleep during this step is still written once, because it was awake
        // before; from the next step on it is skipped unless its transform changes.
        b->_awakeLastStep = awake;
    }
}

void PhysicsWorld::AddBody(Rigidbody& body) {
    // Parents come before children in _bodies, so when WriteBack moves a parent, the child's
    // version check that follows already sees the change.
    body._depth = Depth(body.transform());
    // Goes behind the bodies of equal depth: with depths 0, 1, 1, 2, a new body of depth 1 lands
    // at index 3, and bodies of one depth keep the order they were added in.
    auto at = std::upper_bound(_bodies.begin(), _bodies.end(), body._depth,
                               [](int depth, const Rigidbody* b) { return depth < b->_depth; });
    _bodies.insert(at, &body);
    // Must be set before the two calls below: ApplyFlags uses the world's gravity only for a body
    // in the world, and Joint::Connect refuses bodies that are not in it.
    body._inWorld = true;
    EnterSimulation(body);
    ConnectJointsOf(body);
}

void PhysicsWorld::EnterSimulation(Rigidbody& body) {
    body.ApplyFlags();  // Bullet sorts bodies into static and moving on entry
    body._filterLayer = body.gameObject().Layer();
    _bullet->world.addRigidBody(body._body.get(), FilterGroup(body._filterLayer),
                                FilterMask(body._filterLayer));
    // Needed a second time because Bullet puts bodies of mass 0, as kinematic ones are here, to
    // sleep on entry. This wakes them for their first step.
    body.ApplyFlags();
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
    // Constraints refer to the Bullet body, so they have to go before it leaves. The joints stay
    // in _joints, and AddBody connects them again if the body returns.
    DisconnectJointsOf(body);
    _bullet->world.removeRigidBody(body._body.get());
    std::erase(_bodies, &body);
    body._inWorld = false;
}

void PhysicsWorld::AddStatic(Collider& c) {
    _statics.push_back(&c);
    c._filterLayer = c.gameObject().Layer();
    _bullet->world.addCollisionObject(c._static.get(), FilterGroup(c._filterLayer),
                                      FilterMask(c._filterLayer));
    // Asleep, as Bullet makes a static body: a sleeping body lying on it is then not tested
    // against it every step.
    c._static->forceActivationState(ISLAND_SLEEPING);
    c._inWorld = true;
}

void PhysicsWorld::RemoveStatic(Collider& c) {
    _bullet->world.removeCollisionObject(c._static.get());
    std::erase(_statics, &c);
    c._inWorld = false;
}

void PhysicsWorld::AddJoint(Joint& joint) {
    // The flag keeps a joint from being listed twice. Connect may find a body missing and do
    // nothing; the joint then waits in the list until ConnectJointsOf tries it again.
    if (!joint._registered) _joints.push_back(&joint);
    joint._registered = true;
    joint.Connect(*this);
}

void PhysicsWorld::RemoveJoint(Joint& joint) {
    joint.Disconnect(*this);
    std::erase(_joints, &joint);
    joint._registered = false;
}

// A joint without _own has not found its own Rigidbody yet and cannot be matched to this body, so
// it is tried in any case; Connect looks the Rigidbody up anew.
void PhysicsWorld::ConnectJointsOf(Rigidbody& body) {
    for (Joint* j : _joints)
        if (!j->_constraint && (j->Involves(body) || !j->_own)) j->Connect(*this);
}

void PhysicsWorld::DisconnectJointsOf(Rigidbody& body) {
    for (Joint* j : _joints)
        if (j->Involves(body)) j->Disconnect(*this);
}

// In the joints' own order, whatever order their bodies switched in: the solver's results
// depend on the order of its constraints.
void PhysicsWorld::UpdateSolvedJoints() {
    for (Joint* j : _joints) j->UpdateSolving(*this);
    _jointsToUpdate = false;
}

// Objects on a layer outside the matrix belong to every group and touch every layer.
int PhysicsWorld::FilterGroup(int layer) const {
    // Layer 3 gives 1 << 3, which is 8. The cast to int keeps the bit pattern, so layer 31 works
    // as well.
    return static_cast<int>(IsLayer(layer) ? 1u << layer : ~0u);
}
int PhysicsWorld::FilterMask(int layer) const {
    return static_cast<int>(IsLayer(layer) ? _layerCollisions[static_cast<size_t>(layer)] : ~0u);
}

void PhysicsWorld::RefreshFilter(btCollisionObject& object, int layer) {
    btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy) return;
    const int group = FilterGroup(layer), mask = FilterMask(layer);
    // Building a new proxy means searching for pairs again, so an unchanged filter stops here.
    if (proxy->m_collisionFilterGroup == group && proxy->m_collisionFilterMask == mask) return;
    proxy->m_collisionFilterGroup = group;
    proxy->m_collisionFilterMask = mask;
    // A new proxy drops the pairs the filter no longer allows and finds the ones it now does.
    _bullet->world.refreshBroadphaseProxy(&object);
    // What held a sleeping body up may be gone.
    if (!object.isStaticOrKinematicObject()) object.activate(true);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!IsLayer(a) || !IsLayer(b)) {
        Log::Error("IgnoreLayerCollision: layers are 0.." + std::to_string(kLayerCount - 1) + ", not " +
                   std::to_string(a) + " and " + std::to_string(b));
        return;
    }
    // Called for both directions to keep the matrix symmetric. Ignoring layers 3 and 5 clears bit
    // 5 in row 3 and bit 3 in row 5; a one-sided change would make the answer depend on the order
    // of the arguments.
    auto set = [&](int layer, int other) {
        uint32_t& touches = _layerCollisions[static_cast<size_t>(layer)];
        touches = ignore ? touches & ~(1u << other) : touches | (1u << other);
    };
    set(a, b);
    set(b, a);
    // Goes by the layer each filter was last set for. An object whose layer has changed since gets
    // its new filter in the next SyncFromTransforms.
    for (Rigidbody* body : _bodies)
        if (body->_filterLayer == a || body->_filterLayer == b)
            RefreshFilter(*body->_body, body->_filterLayer);
    for (Collider* c : _statics)
        if (c->_filterLayer == a || c->_filterLayer == b) RefreshFilter(*c->_static, c->_filterLayer);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (!IsLayer(a) || !IsLayer(b)) return false;
    return ((_layerCollisions[static_cast<size_t>(a)] >> b) & 1u) == 0;
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask) const {
    // Written as a negation so that a NaN distance is refused too.
    if (!(maxDistance > 0) || glm::length(ray.direction) == 0) return false;
    // Far rays lose precision in Bullet's hit fraction; a short second cast around the first
    // hit gives the point back to float precision.
    constexpr float kFar = 1.0e5f;
    const float length = std::min(maxDistance, kFar);
    MaskedClosestRay first(ToBt(ray.origin), ToBt(ray.GetPoint(length)), mask);
    _bullet->world.rayTest(first.m_rayFromWorld, first.m_rayToWorld, first);
    if (!first.hasHit()) return false;
    // For a length of 100, a fraction of 0.25 puts the first hit at 25. The second cast then runs
    // from 24 to 26, and its fraction of 0.5 gives 24 + 0.5 * 2 = 25, with rounding errors in
    // proportion to 2 units and not 100.
    float distance = first.m_closestHitFraction * length;
    btVector3 normal = first.m_hitNormalWorld;
    const btCollisionObject* object = first.m_collisionObject;
    // Kept within the ray: a first hit at 0.4 is refined between 0 and 1.4.
    const float from = std::max(0.0f, distance - 1.0f), to = std::min(length, distance + 1.0f);
    MaskedClosestRay refine(ToBt(ray.GetPoint(from)), ToBt(ray.GetPoint(to)), mask);
    _bullet->world.rayTest(refine.m_rayFromWorld, refine.m_rayToWorld, refine);
    // If the short cast finds nothing, for instance at a grazing edge, the values of the first hit
    // stand.
    if (refine.hasHit()) {
        distance = from + refine.m_closestHitFraction * (to - from);
        normal = refine.m_hitNormalWorld;
        object = refine.m_collisionObject;
    }
    if (distance > maxDistance) return false;
    hit.distance = distance;
    hit.point = ray.GetPoint(distance);
    hit.normal = glm::normalize(FromBt(normal));
    hit.collider = static_cast<Collider*>(object->getUserPointer());
    hit.rigidbody = hit.collider ? hit.collider->AttachedRigidbody() : nullptr;
    return true;
}

// ---- Facade ---------------------------------------------------------------------------------

PhysicsWorld& Physics::World() {
    WorldSlot& slot = Slot();
    if (slot.world) return *slot.world;
    Engine& engine = Engine::Current();
    slot.world = new PhysicsWorld(slot.settings);
    engine.AddStage(FrameStage::Physics, [] { Slot().world->Step(Time::FixedDeltaTime()); });
    engine.Destroying.Subscribe(&FreeWorld);
    return *slot.world;
}

bool Physics::HasWorld() { return Slot().world != nullptr; }

void Physics::Configure(const PhysicsSettings& settings) {
    if (HasWorld()) {
        Log::Error("Physics::Configure must come before the physics world is first used");
        return;
    }
    Slot().settings = settings;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask) {
    return World().Raycast(ray, hit, maxDistance, mask);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, LayerMask mask) {
    RaycastHit ignored;
    return World().Raycast(ray, ignored, maxDistance, mask);
}

// ---- Colliders ------------------------------------------------------------------------------

Collider::Collider(const Vector3& center) : _center(center) {}

Collider::~Collider() {
    if (_inWorld && Physics::HasWorld()) Physics::World().RemoveStatic(*this);
}

// The scale at the first call is built into the shape, and later calls return early.
// AttachCollider calls this too, because a Rigidbody may wake before its collider.
void Collider::EnsureShape() {
    if (_shape) return;
    _shape = MakeShape(transform().LossyScale());
}

void Collider::Awake() {
    EnsureShape();
    if (_body) return;
    Rigidbody* body = gameObject().GetComponent<Rigidbody>();
    // Covers a collider that wakes after the body was built. If the Rigidbody has no Bullet body
    // yet, its own Build will find this collider.
    if (body && body->_body && CanBeDynamic()) body->AttachCollider(this);
}

void Collider::BecomeShapeOf(Rigidbody* body) {
    // The static object has to leave the world before it is freed, as Bullet holds a plain pointer
    // to it.
    if (_inWorld) Physics::World().RemoveStatic(*this);
    _static.reset();
    _body = body;
}

void Collider::OnEnable() {
    // A collider that serves as a body's shape must not also stand in the world as static
    // geometry.
    if (_body) return;
    if (!_static) {
        _static = std::make_unique<btCollisionObject>();
        _static->setCollisionShape(_shape.get());
        _static->setUserPointer(this);
    }
    // Placed before it is added, so that Bullet takes its bounds from the right pose on entry.
    PlaceStatic();
    Physics::World().AddStatic(*this);
}

void Collider::OnDisable() {
    if (_inWorld) Physics::World().RemoveStatic(*this);
}

void Collider::OnDestroy() {
    // The body goes back to its empty shape before this collider's shape is freed.
    if (_body) _body->AttachCollider(nullptr);
}

void Collider::PlaceStatic() {
    const Quaternion q = transform().Rotation();
    // The centre is scaled, then turned, then added. At position (5,0,0) with centre (0,1,0),
    // scale 2 and a turn of 90 degrees about Z, the offset is (-2,0,0) and the object stands at
    // (3,0,0).
    const Vector3 p = transform().Position() + q * (_center * transform().LossyScale());
    _static->setWorldTransform(btTransform(ToBt(q), ToBt(p)));
    _syncedVersion = transform().Version();
}

BoxCollider::BoxCollider(const Definition& d) : Collider(d.center), _size(d.size) {}
std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(const Vector3& scale) const {
    // Bullet takes half extents: a size of (2,4,6) at scale 1 gives (1,2,3). The absolute value
    // keeps a mirrored, negative scale from giving negative extents.
    return std::make_unique<btBoxShape>(ToBt(glm::abs(_size * scale) * 0.5f));
}

SphereCollider::SphereCollider(const Definition& d) : Collider(d.center), _radius(d.radius) {}
std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(const Vector3& scale) const {
    const Vector3 s = glm::abs(scale);
    // A sphere cannot be stretched, so the largest scale counts: radius 0.5 at scale (1,3,2) gives
    // 1.5.
    return std::make_unique<btSphereShape>(_radius * std::max({s.x, s.y, s.z}));
}

CapsuleCollider::CapsuleCollider(const Definition& d)
    : Collider(d.center), _radius(d.radius), _height(d.height), _direction(d.direction) {}
std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(const Vector3& scale) const {
    const Vector3 s = glm::abs(scale);
    const int axis = static_cast<int>(_direction);
    const float along = s[axis];
    const float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    const float radius = _radius * across;
    // _height includes the round ends, while Bullet wants the part between their centres. Radius
    // 0.5 and height 2 at scale 1 leave 1; a height of 0.8 would give -0.2, which becomes 0, so
    // the capsule is a sphere of radius 0.5.
    const float cylinder = std::max(0.0f, _height * along - 2.0f * radius);
    switch (_direction) {
        case Axis::X:
            return std::make_unique<btCapsuleShapeX>(radius, cylinder);
        case Axis::Z:
            return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        default:
            return std::make_unique<btCapsuleShape>(radius, cylinder);
    }
}

std::unique_ptr<btCollisionShape> PlaneCollider::MakeShape(const Vector3&) const {
    // An endless plane through the object's origin, facing its local up; scale would change
    // nothing. PlaceStatic turns it with the transform.
    return std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
}

// ---- Bodies ---------------------------------------------------------------------------------

Rigidbody::Rigidbody(const Definition& d)
    : _mass(std::max(d.mass, 1e-4f)),
      _drag(d.drag),
      _angularDrag(d.angularDrag),
      _friction(d.friction),
      _rollingFriction(d.rollingFriction),
      _bounciness(d.bounciness),
      _kinematic(d.isKinematic),
      _useGravity(d.useGravity) {
    // The lower limit matters because Bullet takes a mass of 0 to mean a body that cannot move.
    if (d.mass <= 0) Log::Warning("Rigidbody mass must be positive; using 0.0001");
}

Rigidbody::~Rigidbody() {
    if (_inWorld && Physics::HasWorld()) Physics::World().RemoveBody(*this);
}

void Rigidbody::Awake() { Build(); }

void Rigidbody::Build() {
    _transform = &transform();
    // Bullet needs a shape even for a body without a collider; the empty one touches nothing.
    _emptyShape = std::make_unique<btEmptyShape>();
    // Starts with mass 0 and no motion state. AttachCollider below sets the real mass, and poses
    // are exchanged by PullFromTransform and PushToTransform instead.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, _emptyShape.get());
    _body = std::make_unique<btRigidBody>(info);
    _body->setDamping(Damping(_drag), Damping(_angularDrag));
    _body->setFriction(_friction);
    _body->setRollingFriction(_rollingFriction);
    _body->setSpinningFriction(_rollingFriction);
    _body->setRestitution(_bounciness);
    _body->setSleepingThresholds(Physics::World().Settings().linearSleepThreshold,
                                 Physics::World().Settings().angularSleepThreshold);
    Collider* collider = nullptr;
    for (Collider* c : gameObject().GetComponents<Collider>())
        if (c->CanBeDynamic()) {
            collider = c;
            break;
        } else
            Log::Error("'" + gameObject().Name() +
                       "': a plane collider cannot move; its Rigidbody ignores it");
    AttachCollider(collider);
}

void Rigidbody::AttachCollider(Collider* collider) {
    const bool wasInWorld = _inWorld;
    PhysicsWorld& world = Physics::World();
    // Taken out of Bullet alone and not through RemoveBody, so the body keeps its place in _bodies
    // and its joints stay connected; EnterSimulation puts it back below.
    if (wasInWorld) world._bullet->world.removeRigidBody(_body.get());
    _transform->StopFollowingFrame();  // the centre it reads with changes
    // Clears the old collider's link, so it no longer counts as this body's shape.
    if (_collider && _collider != collider) _collider->_body = nullptr;
    _collider = collider;
    if (collider) {
        collider->EnsureShape();
        collider->BecomeShapeOf(this);
        _centerOffset = collider->Center() * transform().LossyScale();
        _body->setCollisionShape(collider->_shape.get());
    } else {
        _centerOffset = Vectors::Zero;
        _body->setCollisionShape(_emptyShape.get());
    }
    _body->setUserPointer(collider);
    ApplyMassProps();
    // Bullet's origin is the collider's centre, so a new centre means a new Bullet pose even
    // though the transform has not moved.
    PullFromTransform();
    if (wasInWorld) world.EnterSimulation(*this);
}

void Rigidbody::ApplyMassProps() {
    if (_kinematic) {
        _body->setMassProps(0, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        if (_collider)
            _body->getCollisionShape()->calculateLocalInertia(_mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.4f * _mass * 0.25f);  // a sphere of radius 0.5
        // Without a collider the inertia is 0.4 * mass * 0.25 on each axis, so a mass of 10 gives
        // 1. Left at zero, Bullet would treat the body as unable to turn.
        _body->setMassProps(_mass, inertia);
    }
    // Brings the world-space inertia into line with the new values and the current rotation.
    _body->updateInertiaTensor();
}

void Rigidbody::ApplyFlags() {
    int flags = _body->getCollisionFlags();
    if (_kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    else
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    _body->setCollisionFlags(flags);
    if (_useGravity) {
        _body->setFlags(_body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // Outside the world the value is a placeholder; EnterSimulation runs this again with
        // _inWorld set and puts in the world's gravity.
        _body->setGravity(_inWorld ? Physics::World()._bullet->world.getGravity() : btVector3(0, -9.81f, 0));
    } else {
        _body->setFlags(_body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        _body->setGravity(btVector3(0, 0, 0));
    }
    // Kinematic bodies start awake for one step; the write-back puts them to sleep until
    // they are placed again.
    _body->forceActivationState(ACTIVE_TAG);
    // Restarts the count towards sleep. SetUseGravity comes through here too, so a sleeping body
    // wakes and feels the change.
    _body->setDeactivationTime(0);
}

void Rigidbody::OnEnable() {
    // Takes up any move made while the component was disabled. The velocities are cleared as well,
    // so the body starts from rest and not with its old motion.
    PullFromTransform();
    _body->setLinearVelocity(btVector3(0, 0, 0));
    _body->setAngularVelocity(btVector3(0, 0, 0));
    Physics::World().AddBody(*this);
}

// Its transform stops reading the Bullet frame whenever the body stops moving it.
void Rigidbody::OnDisable() {
    if (_transform) _transform->StopFollowingFrame();
    if (_inWorld) Physics::World().RemoveBody(*this);
}

void Rigidbody::OnDestroy() {
    if (!_collider) return;
    Collider* collider = _collider;
    // Both links are cut first: OnEnable below returns at once for a collider that still has a
    // body, and would then not make it static.
    _collider = nullptr;
    collider->_body = nullptr;
    // What is left is static geometry.
    if (collider->IsActiveAndEnabled() && !collider->WillBeDestroyed()) collider->OnEnable();
}

void Rigidbody::SetMass(float mass) {
    _mass = std::max(mass, 1e-4f);
    if (_body) ApplyMassProps();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (kinematic == _kinematic) return;
    _kinematic = kinematic;
    if (!_body) return;
    // Re-adding moves the body between the static and the dynamic collision filters.
    PhysicsWorld* world = _inWorld ? &Physics::World() : nullptr;
    if (world) world->_bullet->world.removeRigidBody(_body.get());
    _transform->StopFollowingFrame();
    // From here the transform leads, so Bullet's pose is taken from it afresh, and motion from
    // before the switch is dropped.
    PullFromTransform();
    _body->setLinearVelocity(btVector3(0, 0, 0));
    _body->setAngularVelocity(btVector3(0, 0, 0));
    _body->clearForces();
    ApplyMassProps();
    if (world) {
        world->EnterSimulation(*this);
        // Whether a joint needs solving depends on both its bodies, so it is worked out at the
        // start of the next step.
        world->_jointsToUpdate = true;
    } else {
        // A body outside the world needs its flags only; it is sorted by Bullet when it is
        // enabled.
        ApplyFlags();
    }
    _awakeLastStep = false;
}

void Rigidbody::SetUseGravity(bool use) {
    _useGravity = use;
    if (_body) ApplyFlags();
}

Vector3 Rigidbody::Velocity() const { return _body ? FromBt(_body->getLinearVelocity()) : Vectors::Zero; }
Vector3 Rigidbody::AngularVelocity() const {
    return _body ? FromBt(_body->getAngularVelocity()) : Vectors::Zero;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (!_body || _kinematic) return;
    _body->setLinearVelocity(ToBt(v));
    // Bullet does not move sleeping bodies, so the new velocity would have no effect without this.
    _body->activate(true);
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (!_body || _kinematic) return;
    _body->setAngularVelocity(ToBt(w));
    _body->activate(true);
}

// Acts at the centre of mass, so it adds no spin. For a force of 10 on a mass of 2 and a step of
// 0.02 s, the speed gained is 0.1 with Force, 0.2 with Acceleration, 5 with Impulse and 10 with
// VelocityChange. Kinematic bodies ignore it.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (!_body || _kinematic) return;
    const btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            _body->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            _body->applyCentralForce(f * _mass);
            break;
        case ForceMode::Impulse:
            _body->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            _body->applyCentralImpulse(f * _mass);
            break;
    }
    _body->activate(true);
}

void Rigidbody::AddExplosionForce(float force, const Vector3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!_body || _kinematic) return;
    const Vector3 position = FromBt(_body->getWorldTransform().getOrigin());
    const float distance = glm::length(position - center);
    if (radius > 0 && distance >= radius) return;
    // Falls off in a straight line: at distance 4 of radius 10, 0.6 of the force is left. A radius
    // of 0 or less means full force at any distance.
    const float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    // The modifier lowers the centre for the direction alone, not for the distance. A body at
    // (3,0,0) with the blast at the origin and a modifier of 1 is pushed along (3,1,0).
    Vector3 direction = position - (center - Vectors::Up * upwardsModifier);
    const float length = glm::length(direction);
    // A body exactly at the centre has no direction away from it, so it is pushed straight up.
    direction = length > 1e-6f ? direction / length : Vectors::Up;
    AddForce(direction * (force * falloff), mode);
}

bool Rigidbody::IsSleeping() const { return _body && _body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::WakeUp() {
    if (_body && !_kinematic) _body->activate(true);
}

void Rigidbody::Sleep() {
    if (!_body || _kinematic) return;
    _body->setLinearVelocity(btVector3(0, 0, 0));
    _body->setAngularVelocity(btVector3(0, 0, 0));
    _body->setActivationState(ISLAND_SLEEPING);
}

Vector3 Rigidbody::Position() const {
    if (!_body) return transform().Position();
    return FromBt(_body->getWorldTransform().getOrigin());
}

Quaternion Rigidbody::Rotation() const {
    if (!_body) return transform().Rotation();
    return FromBt(_body->getWorldTransform().getRotation());
}

void Rigidbody::Teleport(const Vector3& position, const Quaternion& rotation) {
    transform().SetPositionAndRotation(position, rotation);
    if (!_body) return;
    // Done at once, so raycasts before the next step already work from the new pose. It also
    // records the version, so SyncFromTransforms does not repeat the work. The velocity is kept.
    PullFromTransform();
    if (!_kinematic) _body->activate(true);
}

void Rigidbody::PullFromTransform() {
    const Transform& t = transform();
    const Quaternion q = t.Rotation();
    // The collider's centre is added here, and PushToTransform passes the same offset along so
    // that it can be taken off again.
    const btTransform pose(ToBt(q), ToBt(t.Position() + q * _centerOffset));
    _body->setWorldTransform(pose);
    _body->setInterpolationWorldTransform(pose);
    _syncedVersion = t.Version();
    // Awake for the next step, so Bullet takes its new bounds and wakes what it now touches.
    if (_kinematic) _body->forceActivationState(ACTIVE_TAG);
}

// btTransform is its basis's three rows of four floats, then its origin's four.
static_assert(sizeof(btMatrix3x3) == 12 * sizeof(float) && sizeof(btTransform) == 16 * sizeof(float));

void Rigidbody::PushToTransform() {
    // Passes a pointer into the live Bullet pose, not a copy. The transform therefore has to stop
    // following before the body goes or its centre offset changes.
    _transform->FollowSimulatedFrame(&_body->getWorldTransform().getBasis()[0][0], _centerOffset);
    _syncedVersion = _transform->Version();
}

// ---- Joints ---------------------------------------------------------------------------------

Joint::Joint(Rigidbody* connectedBody, const Vector3& anchor, const Vector3& axis,
             const Vector3& secondaryAxis, bool enableCollision)
    : _connected(connectedBody),
      _anchor(anchor),
      _axis(axis),
      _secondaryAxis(secondaryAxis),
      _enableCollision(enableCollision) {}

Joint::~Joint() {
    if (_registered && Physics::HasWorld()) Physics::World().RemoveJoint(*this);
}

void Joint::OnEnable() { Physics::World().AddJoint(*this); }
void Joint::OnDisable() {
    if (_registered) Physics::World().RemoveJoint(*this);
}
void Joint::OnDestroy() { OnDisable(); }

void Joint::Connect(PhysicsWorld& world) {
    if (_constraint) return;
    _own = gameObject().GetComponent<Rigidbody>();
    Rigidbody* other = _connected.Get();
    // Both bodies have to be in the world. Until then the joint has no constraint, and each body
    // that enters gives it another try.
    if (!_own || !other || !_own->_inWorld || !other->_inWorld) return;
    btRigidBody& a = *_own->_body;
    btRigidBody& b = *other->_body;
    // The frames are taken at the first connection and kept. A joint connected again after its
    // bodies have drifted apart therefore pulls them back to the first fit instead of accepting
    // the new one.
    if (!_framesTaken) {
        const btTransform joint(ToBt(transform().Rotation() * JointBasis(_axis, _secondaryAxis)),
                                ToBt(transform().TransformPoint(_anchor)));
        // Expresses the joint in the body's own space: with the body at (0,2,0), not turned, and
        // the joint at (0,3,0), the frame's origin is (0,1,0).
        const btTransform frameA = a.getWorldTransform().inverse() * joint;
        const btTransform frameB = b.getWorldTransform().inverse() * joint;
        _framePosA = FromBt(frameA.getOrigin());
        _frameRotA = FromBt(frameA.getRotation());
        _framePosB = FromBt(frameB.getOrigin());
        _frameRotB = FromBt(frameB.getRotation());
        _framesTaken = true;
    }
    const btTransform frameA(ToBt(_frameRotA), ToBt(_framePosA));
    const btTransform frameB(ToBt(_frameRotB), ToBt(_framePosB));
    _constraint = MakeConstraint(a, b, frameA, frameB);
    // The constraint exists by now but has no effect until this adds it to the world.
    UpdateSolving(world);
}

void Joint::UpdateSolving(PhysicsWorld& world) {
    Rigidbody* other = _connected.Get();
    if (!_constraint || !_own || !other) return;
    // Bullet sorts every constraint it holds each step, even one between two fixed bodies.
    const bool needed = !(_own->_kinematic && other->_kinematic);
    // _solving says whether the world holds the constraint, so it is neither added nor removed
    // twice.
    if (needed == _solving) return;
    if (needed)
        world._bullet->world.addConstraint(_constraint.get(),
                                           /*disableCollisionsBetweenLinkedBodies=*/!_enableCollision);
    else
        world._bullet->world.removeConstraint(_constraint.get());
    _solving = needed;
}

void Joint::Disconnect(PhysicsWorld& world) {
    if (!_constraint) return;
    // The world keeps a plain pointer, so the constraint must leave it before being freed. The
    // stored frames remain for the next Connect.
    if (_solving) world._bullet->world.removeConstraint(_constraint.get());
    _solving = false;
    _constraint.reset();
}

Vector3 Joint::AnchorOnBody() const {
    if (!_own || !_own->_body) return transform().TransformPoint(_anchor);
    return FromBt(_own->_body->getWorldTransform() * ToBt(_framePosA));
}

Vector3 Joint::AnchorOnConnectedBody() const {
    Rigidbody* other = _connected.Get();
    // Without the other body both anchors are given as the same point, so the joint shows no gap.
    if (!other || !other->_body) return AnchorOnBody();
    return FromBt(other->_body->getWorldTransform() * ToBt(_framePosB));
}

CharacterJoint::CharacterJoint(const Definition& d)
    : Joint(d.connectedBody, d.anchor, d.axis, d.swingAxis, d.enableCollision),
      _twist(d.twistLimit),
      _swing1(d.swing1Limit),
      _swing2(d.swing2Limit) {}

std::unique_ptr<btTypedConstraint> CharacterJoint::MakeConstraint(btRigidBody& a, btRigidBody& b,
                                                                  const btTransform& frameA,
                                                                  const btTransform& frameB) const {
    auto cone = std::make_unique<btConeTwistConstraint>(a, b, frameA, frameB);
    // Bullet wants radians, with the two swings first and the twist last; the twist turns about
    // the frame's X, which JointBasis lays along the joint's axis.
    cone->setLimit(glm::radians(_swing1), glm::radians(_swing2), glm::radians(_twist));
    return cone;
}

HingeJoint::HingeJoint(const Definition& d)
    : Joint(d.connectedBody, d.anchor, d.axis, Vectors::Up, d.enableCollision),
      _useLimits(d.useLimits),
      _min(d.minAngle),
      _max(d.maxAngle) {}

std::unique_ptr<btTypedConstraint> HingeJoint::MakeConstraint(btRigidBody& a, btRigidBody& b,
                                                              const btTransform& frameA,
                                                              const btTransform& frameB) const {
    // Bullet's hinge turns about the frame's Z axis; ours is X.
    const btTransform toZ(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
    auto hinge = std::make_unique<btHingeConstraint>(a, b, frameA * toZ, frameB * toZ);
    // Without limits Bullet's hinge turns freely.
    if (_useLimits) hinge->setLimit(glm::radians(_min), glm::radians(_max));
    return hinge;
}
