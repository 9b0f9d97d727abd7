/*
 * Picks the main light by type; a light shines along its transform's forward axis.
 */
#include "platform/light.h"

#include "platform/engine.h"

Light* Light::Main() { return FindObjectOfType<Light>(); }

Vector3 Light::Direction() const { return transform().Forward(); }
