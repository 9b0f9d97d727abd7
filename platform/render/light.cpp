#include "platform/render/light.h"

#include "platform/core/engine.h"

Light* Light::Main() { return FindObjectOfType<Light>(); }

Vector3 Light::Direction() const { return transform().Forward(); }
