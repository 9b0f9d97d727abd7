/*
 * Registers each light from construction until destruction, so that the main light can be found by
 * scanning the live ones for the first usable one.
 */
#include "platform/render/light.h"

#include "platform/core/instances.h"
#include "platform/core/transform.h"

Light::Light(const Definition& d) : _color(d.color), _intensity(d.intensity) { Instances<Light>::Add(this); }

Light::~Light() { Instances<Light>::Remove(this); }

Light* Light::Main() {
    for (Light* light : Instances<Light>::All())
        if (light->IsActiveAndEnabled() && !light->WillBeDestroyed()) return light;
    return nullptr;
}

Vector3 Light::Direction() const { return transform().Forward(); }
