// Small builders the weapon templates and models share: painted primitive parts and effect
// emitters that send their particles up however the effect is turned.
#pragma once

#include <string>

#include "platform/core/game_object.h"
#include "platform/render/effects.h"
#include "platform/render/mesh.h"

namespace TemplateParts {

// One material per name and colour, shared by every copy.
MaterialPtr Paint(const std::string& name, Color color);

// A child drawing `mesh` at a local pose.
GameObject& Part(Transform& parent, const std::string& name, MeshPtr mesh, Color color, Vector3 position,
                 Vector3 eulerDegrees = Vectors::Zero);

// A particle system on a child that faces world up at creation, whatever the parent's turn
// (effects are made pitched 90 degrees).
ParticleSystem& UprightEmitter(Transform& parent, const std::string& name, const ParticleSystemDefinition& d,
                               Vector3 position = Vectors::Zero);

}  // namespace TemplateParts
