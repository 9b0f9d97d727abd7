#include "platform/core/transform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {
uint64_t s_poseVersion = 0;

Matrix4x4 Trs(const Vector3& p, const Quaternion& r, const Vector3& s) {
    Matrix4x4 m = glm::mat4_cast(r);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vector4(p, 1);
    return m;
}

// parent * Trs(p, r, s) for an affine parent (last row 0 0 0 1), without the products of the
// last row.
Matrix4x4 ComposeAffine(const Matrix4x4& parent, const Vector3& p, const Quaternion& r, const Vector3& s) {
    const glm::mat3 rotation = glm::mat3_cast(r);
    Matrix4x4 m;
    for (int c = 0; c < 3; ++c) {
        const Vector3 column = rotation[c] * s[c];
        // Axes are directions, so the parent's translation column is left out here and added only
        // for the position below.
        m[c] = parent[0] * column.x + parent[1] * column.y + parent[2] * column.z;
    }
    m[3] = parent[0] * p.x + parent[1] * p.y + parent[2] * p.z + parent[3];
    return m;
}

bool IsUniform(const Vector3& s) { return s.x == s.y && s.y == s.z; }

// An axis divided by zero gives 0 instead of infinity: (6, 4, 2) by (2, 0, 1) is (3, 0, 2).
Vector3 SafeDivide(const Vector3& a, const Vector3& b) {
    auto d = [](float x, float y) { return y == 0 ? 0.0f : x / y; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

// Its own pose changed (the local pose is current: the setters work it out first).
void Transform::Touched() {
    _version = ++s_poseVersion;
    _fromFrame = false;
    MarkWorldDirty();
}

// A transform following a frame is carried along from here: its pose becomes a local one
// against the parent's pose before the parent moves (a pose's data stays until it is composed
// again).
void Transform::MarkWorldDirty() {
    if (_worldDirty) return;
    if (_fromFrame) {
        LocalFromWorld();
        _fromFrame = false;
    }
    _worldDirty = _matrixDirty = _inverseDirty = true;
    for (Transform* child : _children) child->MarkWorldDirty();
}

// The basis as it is; the position in Bullet's order of arithmetic, so it is bit for bit the
// one it computes from the same frame.
void Transform::ReadFrame() const {
    const float* f = _frame;
    for (int c = 0; c < 3; ++c) _basis[c] = {f[c], f[4 + c], f[8 + c]};
    const Vector3& o = _frameOffset;
    _position = {f[12] - (f[0] * o.x + f[1] * o.y + f[2] * o.z),
                 f[13] - (f[4] * o.x + f[5] * o.y + f[6] * o.z),
                 f[14] - (f[8] * o.x + f[9] * o.y + f[10] * o.z)};
    _rotationFromBasis = true;
    _frameStale = false;
}

// As SetPositionAndRotation takes a rotation: one that is unit already skips the square root.
void Transform::RotationFromBasis() const {
    const Quaternion q = Quaternions::FromBasis(_basis);
    _rotation = std::abs(glm::dot(q, q) - 1.0f) < 1e-6f ? q : glm::normalize(q);
    _rotationFromBasis = false;
}

// The arithmetic of SetPositionAndRotation under an evenly scaled parent. A dirty parent is
// one being marked so right now, whose pose is still the old one.
void Transform::LocalFromWorld() const {
    _localFromWorld = false;
    World();
    const Quaternion& rotation = WorldRotation();
    if (!_parent) {
        _localPosition = _position;
        _localRotation = rotation;
        return;
    }
    const Transform& parent = _parent->_worldDirty ? *_parent : _parent->World();
    const Quaternion inverse = glm::conjugate(parent.WorldRotation());
    _localPosition = inverse * (_position - parent._position) * (1.0f / parent._lossyScale.x);
    _localRotation = inverse * rotation;
}

uint64_t Transform::DirtyVersion() const {
    return _parent ? std::max(_version, _parent->Version()) : _version;
}

// Parents first: a dirty parent is brought up to date before its child reads it.
void Transform::UpdateWorld() const {
    if (_fromFrame) {
        ReadFrame();
        return;
    }
    _rotationFromBasis = false;
    if (_parent) {
        const Transform& parent = _parent->World();
        const Quaternion& turn = parent.WorldRotation();
        _position = parent._conformal ? parent._position + turn * (parent._lossyScale.x * _localPosition)
                                      : Vector3(parent.Matrix() * Vector4(_localPosition, 1));
        _rotation = turn * _localRotation;
        _lossyScale = parent._lossyScale * _localScale;
        _worldVersion = std::max(_version, parent._worldVersion);
        _conformal = parent._conformal && IsUniform(_localScale);
    } else {
        _position = _localPosition;
        _rotation = _localRotation;
        _lossyScale = _localScale;
        _worldVersion = _version;
        _conformal = IsUniform(_localScale);
    }
    _worldDirty = false;
    _matrixDirty = _inverseDirty = true;
}

// Under an evenly scaled parent the matrix is the world pose's own; under a skewed one only the
// product of the matrices carries the skew.
void Transform::UpdateMatrix() const {
    World();
    if (_rotationFromBasis) {
        for (int c = 0; c < 3; ++c) _localToWorld[c] = Vector4(_basis[c] * _lossyScale[c], 0);
        _localToWorld[3] = Vector4(_position, 1);
    } else if (!_parent || _parent->_conformal)
        _localToWorld = Trs(_position, _rotation, _lossyScale);
    else
        _localToWorld = ComposeAffine(_parent->Matrix(), _localPosition, _localRotation, _localScale);
    _matrixDirty = false;
}

Vector3 Transform::ToParentSpace(const Vector3& worldPoint) const {
    if (!_parent) return worldPoint;
    const Transform& parent = _parent->World();
    if (parent._conformal && parent._lossyScale.x != 0)
        return glm::conjugate(parent.WorldRotation()) * (worldPoint - parent._position) /
               parent._lossyScale.x;
    return parent.InverseTransformPoint(worldPoint);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

void Transform::DetachFromParent() {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    _parent = nullptr;
    Engine::StructureChanged(*this);
    MarkWorldDirty();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("cannot parent '" + gameObject().Name() + "' under its own descendant '" +
                   parent->gameObject().Name() + "'");
        return;
    }
    Local();  // kept when the world pose is not
    const Vector3 worldPosition = Position();
    const Quaternion worldRotation = Rotation();
    const Vector3 worldScale = LossyScale();
    DetachFromParent();
    _parent = parent;
    if (parent) parent->_children.push_back(this);
    Engine::StructureChanged(*this);
    if (worldPositionStays) {
        _localPosition = parent ? parent->InverseTransformPoint(worldPosition) : worldPosition;
        _localRotation = parent ? glm::inverse(parent->Rotation()) * worldRotation : worldRotation;
        _localScale = parent ? SafeDivide(worldScale, parent->LossyScale()) : worldScale;
    }
    Touched();
    Engine::Current().RefreshTree(gameObject());
}

// Descends one child level per segment, taking the first child of that name without backtracking:
// if two children are called Arm and only the second has a Hand, "Arm/Hand" gives null. An empty
// path gives null as well.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->_children)
            if (c->gameObject().Name() == name) {
                next = c;
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at == this ? nullptr : at);
}

size_t Transform::SiblingIndex() const {
    if (!_parent) return 0;
    const auto& s = _parent->_children;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (!_parent) return;
    auto& s = _parent->_children;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(index, s.size())), this);
    Engine::StructureChanged(*this);
}

void Transform::SetAsLastSibling() {
    if (_parent) SetSiblingIndex(_parent->_children.size());
}

void Transform::SetLocalPosition(const Vector3& p) {
    Local();
    _localPosition = p;
    Touched();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    Local();
    _localRotation = glm::normalize(q);
    Touched();
}

void Transform::SetLocalScale(const Vector3& s) {
    Local();
    _localScale = s;
    Touched();
}

Matrix4x4 Transform::WorldToLocalMatrix() const {
    Matrix();
    if (_inverseDirty) {
        _worldToLocal = glm::inverse(_localToWorld);
        _inverseDirty = false;
    }
    return _worldToLocal;
}

Vector3 Transform::TransformPoint(const Vector3& p) const { return Vector3(Matrix() * Vector4(p, 1)); }

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(WorldToLocalMatrix() * Vector4(p, 1));
}

void Transform::SetPosition(const Vector3& p) {
    Local();
    _localPosition = ToParentSpace(p);
    Touched();
}

void Transform::SetRotation(const Quaternion& q) {
    Local();
    _localRotation = glm::normalize(_parent ? glm::inverse(_parent->Rotation()) * q : q);
    Touched();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    const Transform* parent = _parent ? &_parent->World() : nullptr;
    if (parent && (!parent->_conformal || parent->_lossyScale.x == 0)) {
        SetPosition(p);
        SetRotation(q);
        return;
    }
    _localFromWorld = false;  // both parts are replaced
    // A rotation that is unit already (physics hands on only those) skips the square root.
    const Quaternion rotation = std::abs(glm::dot(q, q) - 1.0f) < 1e-6f ? q : glm::normalize(q);
    if (parent) {
        const Quaternion inverse = glm::conjugate(parent->WorldRotation());
        _localPosition = inverse * (p - parent->_position) * (1.0f / parent->_lossyScale.x);
        // Both are unit quaternions, so their product is one too, to a rounding error that
        // the next write does not build on.
        _localRotation = inverse * rotation;
    } else {
        _localPosition = p;
        _localRotation = rotation;
    }
    Touched();
    // Under an evenly scaled parent the world pose is exactly the one asked for: keep it rather
    // than compose it again on the next read.
    _position = p;
    _rotation = rotation;
    _rotationFromBasis = false;
    WorldKeptUnder(parent);
}

// The world fields a pose write leaves to derive, under an evenly scaled parent (or none).
void Transform::WorldKeptUnder(const Transform* parent) {
    _lossyScale = parent ? parent->_lossyScale * _localScale : _localScale;
    _worldVersion = parent ? std::max(_version, parent->_worldVersion) : _version;
    _conformal = IsUniform(_localScale);
    _worldDirty = false;
}

void Transform::FollowSimulatedFrame(const float* frame, const Vector3& offset) {
    if (_fromFrame && _frame == frame && _frameOffset == offset) {
        // Still following: only the step moved it. Nothing above it changed but by the
        // simulation, or the following would have ended.
        MoveChildrenWithFrame();
        _worldVersion = _version = ++s_poseVersion;
        _frameStale = _localFromWorld = true;
        _matrixDirty = _inverseDirty = true;
        return;
    }
    // The parent's scale and version, not its pose: a parent following a frame need not read it.
    const Transform* parent = _parent;
    if (parent && parent->_worldDirty) parent->UpdateWorld();
    if (parent && (!parent->_conformal || parent->_lossyScale.x == 0)) {
        _frame = frame;
        _frameOffset = offset;
        ReadFrame();
        const Vector3 position = _position;
        const Quaternion rotation = Quaternions::FromBasis(_basis);
        _fromFrame = _localFromWorld = false;
        SetPositionAndRotation(position, rotation);
        return;
    }
    if (!_worldDirty) MoveChildrenWithFrame();  // a dirty transform has only dirty children
    _version = ++s_poseVersion;
    _frame = frame;
    _frameOffset = offset;
    _fromFrame = true;
    _frameStale = true;
    _localFromWorld = true;
    WorldKeptUnder(parent);
    _matrixDirty = _inverseDirty = true;
}

// Children following frames of their own stay where they are, their local poses to be worked
// out again; the others move with this transform.
void Transform::MoveChildrenWithFrame() {
    for (Transform* child : _children) {
        if (child->_fromFrame)
            child->_localFromWorld = true;
        else
            child->MarkWorldDirty();
    }
}

void Transform::StopFollowingFrame() {
    if (!_fromFrame) return;
    Local();
    _fromFrame = false;
    _frame = nullptr;
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    const Quaternion q = Quaternions::Euler(eulerDegrees);
    if (relativeTo == Space::Self)
        SetLocalRotation(LocalRotation() * q);
    else
        SetRotation(q * Rotation());
}

void Transform::Translate(const Vector3& offset, Space relativeTo) {
    SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    const Vector3 forward = worldPosition - Position();
    // A target this close gives no usable direction, so the rotation stays as it was.
    if (glm::length(forward) < 1e-6f) return;
    SetRotation(Quaternions::LookRotation(forward, worldUp));
}
