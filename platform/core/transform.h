// Placement in the scene: parent and children with sibling order, local and world pose.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

class Tween;

enum class Space { Self, World };

class Transform : public Component {
public:
    Transform* Parent() const { return _parent; }
    // With `worldPositionStays` the world pose is kept; otherwise the local pose is.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* Root();
    size_t ChildCount() const { return _children.size(); }
    Transform* GetChild(size_t index) const { return _children.at(index); }
    const std::vector<Transform*>& Children() const { return _children; }
    // Finds a descendant by a "/"-separated path of names.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;

    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    const Vector3& LocalPosition() const { return Local()._localPosition; }
    void SetLocalPosition(const Vector3& p);
    const Quaternion& LocalRotation() const { return Local()._localRotation; }
    void SetLocalRotation(const Quaternion& q);
    const Vector3& LocalScale() const { return _localScale; }
    void SetLocalScale(const Vector3& s);
    Vector3 LocalEulerAngles() const { return Quaternions::ToEuler(LocalRotation()); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternions::Euler(degrees)); }

    // World reads come from a cache that a local change clears on its whole subtree; a read
    // recomposes only the levels that changed since the last one.
    Vector3 Position() const { return World()._position; }
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const { return World().WorldRotation(); }
    void SetRotation(const Quaternion& q);
    Vector3 EulerAngles() const { return Quaternions::ToEuler(Rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternions::Euler(degrees)); }
    Vector3 LossyScale() const { return World()._lossyScale; }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    // The physics write-back of a moving body, once per step. From now on the world pose is the
    // simulation's frame at `frame` (its basis as three rows of four floats, then its origin:
    // the layout of Bullet's btTransform) less `offset` turned into that frame; it is read only
    // when something asks, and the local pose is worked out against the parent's pose when
    // asked. A parent moved by anything but the simulation carries the transform along, which
    // then no longer follows the frame; one moved by the simulation does not (the body is where
    // the simulation has it). Any change of its own pose ends the following too. Under a parent
    // that is not evenly scaled the pose is read at once and set as SetPositionAndRotation does.
    // The frame must outlive the following: StopFollowingFrame ends it.
    void FollowSimulatedFrame(const float* frame, const Vector3& offset);
    // Keeps the pose it has now and no longer reads the frame.
    void StopFollowingFrame();
    bool FollowsSimulatedFrame() const { return _fromFrame; }

    Vector3 Forward() const { return Rotation() * Vectors::Forward; }
    Vector3 Right() const { return Rotation() * Vectors::Right; }
    Vector3 Up() const { return Rotation() * Vectors::Up; }

    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void Translate(const Vector3& offset, Space relativeTo = Space::Self);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vectors::Up);
    void LookAt(const Transform& target, const Vector3& worldUp = Vectors::Up) {
        LookAt(target.Position(), worldUp);
    }

    Matrix4x4 LocalToWorldMatrix() const { return Matrix(); }
    Matrix4x4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return glm::inverse(Rotation()) * d; }

    // Grows whenever this transform or an ancestor moves or is reparented; lets followers
    // skip work when nothing changed.
    uint64_t Version() const { return _worldDirty ? DirtyVersion() : _worldVersion; }
    // Whether the world pose may have changed since Version() read `version`; cheaper than
    // Version() itself, which walks the ancestors of a transform not composed since it moved.
    bool MovedSince(uint64_t version) const { return _worldDirty || _worldVersion != version; }

    // Places a UI element (a RectTransform): changes to its object concern the canvases, never
    // the 3D scene's draws.
    bool PlacesUi() const { return _placesUi; }

    // Tween shortcuts, defined with the tweens (platform/animation/tween.h); this transform is the
    // tween's target, so its tweens end quietly when it is destroyed.
    Tween DOMove(const Vector3& end, float duration);
    Tween DOLocalMove(const Vector3& end, float duration);
    Tween DOLocalMoveX(float end, float duration);
    // Straight to `end`, lifted by `jumpPower` along world up and back down `numJumps` times.
    Tween DOJump(const Vector3& end, float jumpPower, int numJumps, float duration);
    Tween DORotate(const Vector3& endEulerDegrees, float duration);
    Tween DOLocalRotate(const Vector3& endEulerDegrees, float duration);
    Tween DOLookAt(const Vector3& worldPosition, float duration, const Vector3& up = Vectors::Up);
    Tween DOScale(float end, float duration);
    Tween DOScale(const Vector3& end, float duration);
    // Ends every tween of this transform; returns how many.
    int DOKill(bool complete = false);
    int DOComplete();

protected:
    bool _placesUi = false;

private:
    friend class Engine;
    friend class GameObject;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    // Worked out from the world pose when `_localFromWorld` is set.
    mutable Vector3 _localPosition{0, 0, 0};
    mutable Quaternion _localRotation{1, 0, 0, 0};
    Vector3 _localScale{1, 1, 1};
    uint64_t _version = 0;

    // The world pose, valid while `_worldDirty` is clear; a dirty transform has only dirty
    // descendants, so marking a subtree stops where it finds one already marked. The matrices
    // are made from the pose when first asked for.
    mutable Vector3 _position{0, 0, 0};
    mutable Quaternion _rotation{1, 0, 0, 0};
    mutable Vector3 _lossyScale{1, 1, 1};
    mutable uint64_t _worldVersion = 0;  // the largest version on the way to the root
    // The world matrix only turns and scales evenly (no skew from an uneven scale above a
    // rotation), so a child's world pose follows from this pose without the matrix.
    mutable bool _conformal = true;
    // Following a simulated frame: the pose is read from it when `_frameStale` (the basis into
    // `_basis`; the rotation and the matrix are made from that when asked), and the local pose
    // is made from the world pose and the parent's when `_localFromWorld`. A followed
    // transform is never dirty: being carried along by a parent ends the following.
    const float* _frame = nullptr;
    Vector3 _frameOffset{0, 0, 0};
    mutable Matrix3x3 _basis{1.0f};
    bool _fromFrame = false;
    mutable bool _frameStale = false;
    mutable bool _rotationFromBasis = false;  // `_rotation` is to be made from `_basis`
    mutable bool _localFromWorld = false;
    mutable bool _worldDirty = true;
    mutable bool _matrixDirty = true;   // set whenever `_worldDirty` is
    mutable bool _inverseDirty = true;  // set whenever `_matrixDirty` is
    mutable Matrix4x4 _localToWorld{1};
    mutable Matrix4x4 _worldToLocal{1};

    const Transform& World() const {
        if (_worldDirty || _frameStale) UpdateWorld();
        return *this;
    }
    const Matrix4x4& Matrix() const {
        if (_matrixDirty) UpdateMatrix();
        return _localToWorld;
    }
    const Quaternion& WorldRotation() const {
        if (_rotationFromBasis) RotationFromBasis();
        return _rotation;
    }
    const Transform& Local() const {
        if (_localFromWorld) LocalFromWorld();
        return *this;
    }
    void ReadFrame() const;
    void MoveChildrenWithFrame();
    void RotationFromBasis() const;
    void LocalFromWorld() const;
    void UpdateWorld() const;
    void WorldKeptUnder(const Transform* parent);
    void UpdateMatrix() const;
    uint64_t DirtyVersion() const;
    Vector3 ToParentSpace(const Vector3& worldPoint) const;
    void MarkWorldDirty();
    void Touched();
    void DetachFromParent();
};
