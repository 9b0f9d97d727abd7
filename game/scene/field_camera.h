// Keeps the gameplay camera framing the level's whole field, with the knock-out margin, in the
// view the HUD leaves for it: when a level starts and whenever the screen's size changes.
#pragma once

#include "game/field/field_controller.h"
#include "game/scene/field_framing.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

struct FieldCameraDefinition {
    float fieldOfView = 60;  // vertical, degrees: the virtual camera's
    // Framed before any level has started.
    FieldShape shape = FieldShape::Circle;
    float radius = 8;
};

class FieldCamera final : public Behaviour {
public:
    using Definition = FieldCameraDefinition;
    explicit FieldCamera(const Definition& d = {}) : _d(d) {}

    // Frames the current field for the current screen now.
    void Frame();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    Definition _d;
    ObjectPtr<FieldController> _field;
    bool _lookUp = true;
    Vector2 _framedFor{0, 0};

    void OnLevelStarted() { _lookUp = true; }
};
