/*
 * Decides each frame, in the ground plane, whether a spine bone is inside a circle or square
 * around the origin, or inside a polygon. SetFieldRadius must come first: until then _isInField is
 * false and Update does nothing. For a polygon it also stores on which side of each edge the
 * corners' average lies, and CheckInNgon compares the spine with those signs.
 */
#include "game/characters/char_spine_behaviour.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"

namespace {

// The y component of u x v: its sign says on which side of u the vector v lies.
float CrossY(const Vector3& u, const Vector3& v) { return u.z * v.x - u.x * v.z; }

}  // namespace

void CharSpineBehaviour::Awake() { _rb = gameObject().GetComponent<Rigidbody>(); }

void CharSpineBehaviour::SetFieldRadius(FieldShape shape, float radius,
                                        const std::vector<ObjectPtr<Transform>>* nGonCorners) {
    // The list is copied, but the corners' positions are read again on each test. The average and
    // its signs are not, so moved corners need a new call.
    _nGonCorners = nGonCorners ? *nGonCorners : std::vector<ObjectPtr<Transform>>{};
    _fieldRadius = radius;
    _fieldShape = shape;
    _isInField = true;
    _averagePointNGon = Vectors::Zero;
    _averagePointCrossY.clear();
    const size_t n = _nGonCorners.size();
    if (n == 0) return;
    for (const auto& corner : _nGonCorners)
        if (corner) _averagePointNGon += corner->Position();
    _averagePointNGon /= static_cast<float>(n);
    for (size_t i = 0; i < n; ++i) {
        const Transform* ci = _nGonCorners[i].Get();
        const Transform* cj = _nGonCorners[(i + 1) % n].Get();
        if (!ci || !cj) {
            _averagePointCrossY.push_back(0);  // a vanished corner accepts no point
            continue;
        }
        const Vector3 toAverage = _averagePointNGon - cj->Position();
        // Only the sign is used later. For corner i at (1, 0, 1), the next at (1, 0, -1) and the
        // average at the origin, this gives about -1.41, so inside is the negative side of that
        // edge.
        _averagePointCrossY.push_back(CrossY(ci->Position() - cj->Position(), glm::normalize(toAverage)));
    }
}

void CharSpineBehaviour::Update() {
    if (!_isInField) return;
    const Vector3 spine = transform().Position();
    const Vector3 pos2D{spine.x, 0, spine.z};
    // Tested before the rest check, so a figure that stops outside the field never raises
    // FallStopped. Listeners still see IsInField() as true, since the flag drops after the raise.
    if (IsOutside(pos2D)) {
        if (SpineOutOfField.HasListeners()) SpineOutOfField.Raise();
        _isInField = false;
        return;
    }
    if (OnTheMove && _rb && glm::length(_rb->Velocity()) < kRestSpeed) {
        if (FallStopped.HasListeners()) FallStopped.Raise();
        OnTheMove = false;
    }
}

bool CharSpineBehaviour::IsOutside(const Vector3& pos2D) const {
    switch (_fieldShape) {
        case FieldShape::Circle:
            return CheckInCircle(pos2D);
        case FieldShape::Square:
            return CheckInSquare(pos2D);
        case FieldShape::NGon:
            return CheckInNgon(pos2D);
    }
    // A shape value outside the enum counts as outside.
    return true;
}

bool CharSpineBehaviour::CheckInCircle(const Vector3& pos2D) const {
    // True means outside, as in the two checks below. The rim itself is still inside.
    return glm::length(pos2D) > _fieldRadius;
}

bool CharSpineBehaviour::CheckInSquare(const Vector3& pos2D) const {
    // The radius is half the side: with 5, the point (4, 0, 4) is inside the square but outside
    // the circle.
    return std::abs(pos2D.x) > _fieldRadius || std::abs(pos2D.z) > _fieldRadius;
}

// Strict: a point on an edge's line is outside, and so is every point when the average of the
// corners lies on an edge's line (a degenerate polygon). No corners: no field.
bool CharSpineBehaviour::CheckInNgon(const Vector3& pos2D) const {
    const size_t n = _nGonCorners.size();
    if (n == 0 || _averagePointCrossY.size() != n) return true;
    for (size_t i = 0; i < n; ++i) {
        const Transform* ci = _nGonCorners[i].Get();
        const Transform* cj = _nGonCorners[(i + 1) % n].Get();
        if (!ci || !cj) return true;
        const Vector3 from = cj->Position();
        // On the edge from the example in SetFieldRadius, (0.5, 0, 0) gives -1 and is accepted,
        // while (2, 0, 0) gives 2 and is outside.
        const float p = CrossY(ci->Position() - from, pos2D - from);
        const float a = _averagePointCrossY[i];
        const bool accepted = (p < 0 && a < 0) || (p > 0 && a > 0);
        if (!accepted) return true;
    }
    return false;
}
