// Rigid bodies, colliders, joints, layers and ray casts, simulated by Bullet once per fixed step
// in the physics stage. Kinematic bodies follow their transforms; dynamic bodies write their
// pose back to their transforms after each step. Layers filter ray casts and, through a matrix
// of layer pairs, which colliders touch. Bullet stays behind this header.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

class btCollisionObject;
class btCollisionShape;
class btRigidBody;
class btTransform;
class btTypedConstraint;
class Collider;
class Joint;
class PhysicsWorld;
class Rigidbody;

inline constexpr int kLayerCount = 32;

// A set of object layers (0..31), as bits.
struct LayerMask {
    uint32_t value = ~0u;

    static constexpr LayerMask Everything() { return {~0u}; }
    static constexpr LayerMask Nothing() { return {0u}; }
    static constexpr LayerMask Of(std::initializer_list<int> layers) {
        LayerMask m{0u};
        for (int l : layers)
            if (l >= 0 && l < kLayerCount) m.value |= 1u << l;
        return m;
    }
    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < kLayerCount && ((value >> layer) & 1u) != 0;
    }
    constexpr bool operator==(const LayerMask&) const = default;
};

// How AddForce reads its vector: a force or acceleration acts over the next step; an impulse
// or velocity change acts at once.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

struct Ray {
    Ray() = default;
    // The direction is normalised.
    Ray(const Vector3& origin, const Vector3& direction);
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // null for static colliders
};

// World-wide tuning, read when the world is created.
struct PhysicsSettings {
    Vector3 gravity{0, -9.81f, 0};
    // A body whose speeds stay below these for `sleepTime` seconds sleeps (with its island).
    // Low thresholds keep nearly every body awake and cost about 40 % more work. Each world
    // keeps its own; Bullet's process-wide sleep time is never read or written.
    float linearSleepThreshold = 0.8f;   // units per second
    float angularSleepThreshold = 1.0f;  // radians per second
    float sleepTime = 0.5f;              // seconds
    int solverIterations = 10;
};

// The simulation of one engine: created on first use, freed with the engine.
class PhysicsWorld {
public:
    explicit PhysicsWorld(const PhysicsSettings& settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Sync kinematic bodies and moved static colliders from their transforms, advance by
    // `seconds`, write dynamic poses back. The physics stage calls it once per fixed step.
    void Step(float seconds);

    Vector3 Gravity() const;
    void SetGravity(const Vector3& gravity);
    const PhysicsSettings& Settings() const { return _settings; }
    size_t BodyCount() const { return _bodies.size(); }
    size_t AwakeBodyCount() const;
    // Objects Bullet works on in the next step (bounds, contacts): awake dynamic bodies and
    // kinematic bodies placed since the last step. Static colliders and kinematic bodies left
    // where they were cost it nothing.
    size_t ActiveObjectCount() const;
    bool Stepping() const { return _stepping; }

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask) const;

    // Colliders on layers `a` and `b` pass through each other (or touch again); every pair
    // touches at first. Objects on a layer outside 0..31 touch everything.
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool GetIgnoreLayerCollision(int a, int b) const;

private:
    friend class Rigidbody;
    friend class Collider;
    friend class Joint;
    struct Bullet;
    std::unique_ptr<Bullet> _bullet;
    PhysicsSettings _settings;
    std::vector<Rigidbody*> _bodies;  // parents before children, for the write-back
    std::vector<Collider*> _statics;  // colliders without a body
    std::vector<Joint*> _joints;
    std::array<uint32_t, kLayerCount> _layerCollisions;  // per layer, the layers it touches
    bool _stepping = false;
    bool _jointsToUpdate = false;  // a body switched between kinematic and dynamic

    int FilterGroup(int layer) const;
    int FilterMask(int layer) const;
    void EnterSimulation(Rigidbody& body);
    void RefreshFilter(btCollisionObject& object, int layer);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void AddStatic(Collider& collider);
    void RemoveStatic(Collider& collider);
    void AddJoint(Joint& joint);
    void RemoveJoint(Joint& joint);
    void ConnectJointsOf(Rigidbody& body);
    void DisconnectJointsOf(Rigidbody& body);
    void UpdateSolvedJoints();
    void SyncFromTransforms();
    void WriteBack();
};

// The engine's physics facade.
class Physics {
public:
    // The world of the current engine; made (and its stage registered) on first use.
    static PhysicsWorld& World();
    static bool HasWorld();
    // Replaces the world's settings; only before the world exists.
    static void Configure(const PhysicsSettings& settings);

    // The first collider on the ray within `maxDistance` whose object's layer is in `mask`.
    static bool Raycast(const Ray& ray, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        LayerMask mask = LayerMask::Everything());
    static bool Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                        LayerMask mask = LayerMask::Everything());

    static Vector3 Gravity() { return World().Gravity(); }
    static void SetGravity(const Vector3& g) { World().SetGravity(g); }

    // Whether colliders on layers `a` and `b` touch; ray casts ignore this matrix.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true) {
        World().IgnoreLayerCollision(a, b, ignore);
    }
    static bool GetIgnoreLayerCollision(int a, int b) { return World().GetIgnoreLayerCollision(a, b); }
};

// ---- Colliders ------------------------------------------------------------------------------

// The shape of an object in the simulation. With a Rigidbody on the same object it is that
// body's shape; without one it is static geometry that follows its transform. Sizes are fixed
// at creation and scaled by the transform's scale at that moment.
class Collider : public Component {
public:
    ~Collider() override;
    // The offset of the shape's centre in the object's local space.
    const Vector3& Center() const { return _center; }
    Rigidbody* AttachedRigidbody() const { return _body; }

protected:
    explicit Collider(const Vector3& center);
    virtual std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const = 0;
    virtual bool CanBeDynamic() const { return true; }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    Vector3 _center;
    std::unique_ptr<btCollisionShape> _shape;
    std::unique_ptr<btCollisionObject> _static;  // only without a body
    Rigidbody* _body = nullptr;
    uint64_t _syncedVersion = 0;
    int _filterLayer = 0;  // the layer its collision filter was made for
    bool _inWorld = false;

    void EnsureShape();
    void PlaceStatic();
    void BecomeShapeOf(Rigidbody* body);
};

struct BoxColliderDefinition {
    Vector3 size{1, 1, 1};
    Vector3 center{0, 0, 0};
};
class BoxCollider final : public Collider {
public:
    using Definition = BoxColliderDefinition;
    explicit BoxCollider(const Definition& d = {});
    const Vector3& Size() const { return _size; }

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;

private:
    Vector3 _size;
};

struct SphereColliderDefinition {
    float radius = 0.5f;
    Vector3 center{0, 0, 0};
};
class SphereCollider final : public Collider {
public:
    using Definition = SphereColliderDefinition;
    explicit SphereCollider(const Definition& d = {});
    float Radius() const { return _radius; }

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;

private:
    float _radius;
};

enum class Axis { X = 0, Y = 1, Z = 2 };

struct CapsuleColliderDefinition {
    float radius = 0.5f;
    float height = 2.0f;  // end to end, the caps included
    Axis direction = Axis::Y;
    Vector3 center{0, 0, 0};
};
class CapsuleCollider final : public Collider {
public:
    using Definition = CapsuleColliderDefinition;
    explicit CapsuleCollider(const Definition& d = {});
    float Radius() const { return _radius; }
    float Height() const { return _height; }
    Axis Direction() const { return _direction; }

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;

private:
    float _radius;
    float _height;
    Axis _direction;
};

// The ground: an endless static plane through the object's position, facing its up axis.
// Cheaper for the solver than a large box.
class PlaneCollider final : public Collider {
public:
    PlaneCollider() : Collider(Vectors::Zero) {}

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;
    bool CanBeDynamic() const override { return false; }
};

// ---- Bodies ---------------------------------------------------------------------------------

struct RigidbodyDefinition {
    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    float drag = 0.0f;          // linear damping, per second
    float angularDrag = 0.05f;  // angular damping, per second
    float friction = 0.6f;
    float rollingFriction = 0.0f;  // stops round shapes rolling on for ever
    float bounciness = 0.0f;
};

// A simulated body. Its shape is the first collider on the same object (none: it only
// falls); its centre is that collider's centre, and the write-back places the transform so.
class Rigidbody final : public Component {
public:
    using Definition = RigidbodyDefinition;
    explicit Rigidbody(const Definition& d = {});
    ~Rigidbody() override;

    float Mass() const { return _mass; }
    void SetMass(float mass);
    bool IsKinematic() const { return _kinematic; }
    // Switching keeps the pose: a bone turned dynamic starts where its animation left it, at rest.
    void SetIsKinematic(bool kinematic);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool use);

    Vector3 Velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 AngularVelocity() const;  // radians per second
    void SetAngularVelocity(const Vector3& w);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    // A push away from `center`: full at the centre, falling off linearly to nothing at
    // `radius` (0: no falloff). The direction comes from the centre lowered by
    // `upwardsModifier`, which lifts the push; the falloff uses the true centre. Acts on the
    // body's centre (no spin); a force mode acts over the next step.
    void AddExplosionForce(float force, const Vector3& center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // A kinematic body sleeps whenever it was not moved since the last step.
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    // The simulated pose of the body's frame (equal to the transform's after a step).
    Vector3 Position() const;
    Quaternion Rotation() const;
    // Places the body and its transform at once, velocities kept.
    void Teleport(const Vector3& position, const Quaternion& rotation);

    btRigidBody* BulletBody() const { return _body.get(); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class Collider;
    friend class Joint;
    std::unique_ptr<btRigidBody> _body;
    std::unique_ptr<btCollisionShape> _emptyShape;
    Collider* _collider = nullptr;
    Vector3 _centerOffset{0, 0, 0};  // collider centre in the body frame
    float _mass;
    float _drag, _angularDrag, _friction, _rollingFriction, _bounciness;
    bool _kinematic;
    bool _useGravity;
    bool _inWorld = false;
    bool _awakeLastStep = false;
    Transform* _transform = nullptr;  // its object's, for the per-step loops
    int _depth = 0;
    int _filterLayer = 0;
    uint64_t _syncedVersion = 0;

    void Build();
    void AttachCollider(Collider* collider);
    void ApplyMassProps();
    void ApplyFlags();
    void PullFromTransform();
    void PushToTransform();
};

// ---- Joints ---------------------------------------------------------------------------------

// Ties this object's body to `connectedBody` at `anchor` (in this object's local space).
// Both frames come from one world-space joint frame taken when the joint is first made, so
// the limits start centred. Linked bodies do not collide with each other unless the joint
// enables it. A joint between two kinematic bodies stays out of the solver (it has nothing to
// do there) until one of them turns dynamic.
class Joint : public Component {
public:
    ~Joint() override;
    Rigidbody* ConnectedBody() const { return _connected.Get(); }
    bool EnableCollision() const { return _enableCollision; }
    // World positions of the anchor as seen by each body; apart when the joint is strained.
    Vector3 AnchorOnBody() const;
    Vector3 AnchorOnConnectedBody() const;
    bool Connected() const { return _constraint != nullptr; }
    btTypedConstraint* BulletConstraint() const { return _constraint.get(); }

protected:
    Joint(Rigidbody* connectedBody, const Vector3& anchor, const Vector3& axis, const Vector3& secondaryAxis,
          bool enableCollision);
    virtual std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b,
                                                              const btTransform& frameA,
                                                              const btTransform& frameB) const = 0;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    ObjectPtr<Rigidbody> _connected;
    Rigidbody* _own = nullptr;
    Vector3 _anchor, _axis, _secondaryAxis;
    bool _enableCollision;
    bool _framesTaken = false;
    Vector3 _framePosA{}, _framePosB{};
    Quaternion _frameRotA{1, 0, 0, 0}, _frameRotB{1, 0, 0, 0};
    std::unique_ptr<btTypedConstraint> _constraint;
    bool _registered = false;
    bool _solving = false;  // the constraint is in Bullet's world

    void Connect(PhysicsWorld& world);
    void Disconnect(PhysicsWorld& world);
    void UpdateSolving(PhysicsWorld& world);
    bool Involves(const Rigidbody& body) const { return _own == &body || _connected.Get() == &body; }
};

// A ball joint with a twist limit about `axis` and a swing cone around it (degrees).
struct CharacterJointDefinition {
    Rigidbody* connectedBody = nullptr;
    Vector3 anchor{0, 0, 0};
    Vector3 axis{1, 0, 0};         // twist axis, local
    Vector3 swingAxis{0, 1, 0};    // local
    float twistLimit = 20.0f;      // +- degrees
    float swing1Limit = 30.0f;     // about swingAxis
    float swing2Limit = 30.0f;     // about the third axis
    bool enableCollision = false;  // the two joined bodies touch each other
};
class CharacterJoint final : public Joint {
public:
    using Definition = CharacterJointDefinition;
    explicit CharacterJoint(const Definition& d);

protected:
    std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b,
                                                      const btTransform& frameA,
                                                      const btTransform& frameB) const override;

private:
    float _twist, _swing1, _swing2;
};

// A hinge about `axis`; with limits, the angle from the start pose stays within min..max (degrees).
struct HingeJointDefinition {
    Rigidbody* connectedBody = nullptr;
    Vector3 anchor{0, 0, 0};
    Vector3 axis{1, 0, 0};
    bool useLimits = true;
    float minAngle = -90.0f;
    float maxAngle = 0.0f;
    bool enableCollision = false;  // the two joined bodies touch each other
};
class HingeJoint final : public Joint {
public:
    using Definition = HingeJointDefinition;
    explicit HingeJoint(const Definition& d);

protected:
    std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b,
                                                      const btTransform& frameA,
                                                      const btTransform& frameB) const override;

private:
    bool _useLimits;
    float _min, _max;
};
