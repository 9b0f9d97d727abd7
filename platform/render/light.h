// The directional light: the sun of the scene, shining along its transform's forward axis.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"

struct LightDefinition {
    Color color = Color::White();
    float intensity = 1.0f;
};

class Light final : public Behaviour {
public:
    using Definition = LightDefinition;
    explicit Light(const Definition& d = {});
    ~Light() override;

    // The first active, enabled light in creation order; null when there is none.
    static Light* Main();

    Color GetColor() const { return _color; }
    void SetColor(Color c) { _color = c; }
    float Intensity() const { return _intensity; }
    void SetIntensity(float intensity) { _intensity = intensity; }
    // Where the light travels, in world space.
    Vector3 Direction() const;

private:
    Color _color;
    float _intensity;
};
