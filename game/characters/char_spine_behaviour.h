// The in-field test of one character, on its spine bone: every frame it checks whether the
// spine has left the field, and, once a hit has armed it, whether the pushed ragdoll has come to rest.
#pragma once

#include <vector>

#include "game/field/field_shape.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Rigidbody;
class Transform;

class CharSpineBehaviour final : public Behaviour {
public:
    // Once, when the spine is first outside the field; the test never runs again after it.
    Event<> SpineOutOfField;
    // Once per arming, when the spine moves slower than the rest speed inside the field.
    Event<> FallStopped;
    // Armed by a hit (half a second after it); cleared when the rest is reported.
    bool OnTheMove = false;

    static constexpr float kRestSpeed = 0.05f;  // units per second, strictly below

    // Arms the field test. Circle and square fields need no corners (null).
    void SetFieldRadius(FieldShape shape, float radius, const std::vector<ObjectPtr<Transform>>* nGonCorners);
    bool IsInField() const { return _isInField; }

protected:
    void Awake() override;
    void Update() override;

private:
    float _fieldRadius = 0;
    bool _isInField = false;
    ObjectPtr<Rigidbody> _rb;
    FieldShape _fieldShape = FieldShape::Circle;
    std::vector<ObjectPtr<Transform>> _nGonCorners;
    Vector3 _averagePointNGon{0, 0, 0};
    std::vector<float> _averagePointCrossY;  // one per edge: the side of the edge the average lies on

    bool IsOutside(const Vector3& pos2D) const;
    bool CheckInCircle(const Vector3& pos2D) const;
    bool CheckInSquare(const Vector3& pos2D) const;
    bool CheckInNgon(const Vector3& pos2D) const;
};
