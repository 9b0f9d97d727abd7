// Where the held weapon shows: in the HUD's weapon corner, clear of the bar and of nearly all
// of the field, at any screen shape. Its model still turns to the aim (the shots' line), but
// the drawn body leans only a little towards it, so a long weapon never swings across the view.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"

struct HeldWeaponPoseDefinition {
    Transform* model = nullptr;      // turned to the aim by the weapon
    Transform* body = nullptr;       // its drawn parts
    Transform* aimPoint = nullptr;   // where shots leave from
    std::vector<Vector3> outline{};  // points the body's shape lies within, in its space at scale 1
};

class HeldWeaponPose final : public Behaviour {
public:
    using Definition = HeldWeaponPoseDefinition;
    static constexpr float kDepth = 1.2f;            // metres in front of the camera
    static constexpr float kLean = 12.0f;            // degrees the body turns at most
    static constexpr float kLaunchDistance = 10.0f;  // metres out along the aim shots leave from

    explicit HeldWeaponPose(const Definition& d)
        : _model(d.model), _body(d.body), _aimPoint(d.aimPoint), _outline(d.outline) {}

    // Places the model for the main camera now; nothing while the weapon is put away.
    void Place();

protected:
    void LateUpdate() override { Place(); }

private:
    ObjectPtr<Transform> _model, _body, _aimPoint;
    std::vector<Vector3> _outline;
    Vector2 _placedFor{0, 0};
    float _fieldOfView = 0;
    Vector3 _at{0, 0, kDepth};  // in the camera's space
    float _scale = 1;

    void Fit(Vector2 screen, float fieldOfView);
};
