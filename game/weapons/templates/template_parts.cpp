/*
 * Helpers for filling a template's root: Part adds a mesh child whose material comes from Paint's
 * cache, and UprightEmitter adds a particle child. Positions and angles are local to the given
 * parent.
 */
#include "game/weapons/templates/template_parts.h"

#include <map>
#include <tuple>

namespace TemplateParts {

MaterialPtr Paint(const std::string& name, Color color) {
    // Equal name and colour give the same material object, so altering it through one part alters
    // each part that shares it. The map keeps its own reference, so a material outlives the parts
    // using it.
    static std::map<std::tuple<std::string, float, float, float, float>, MaterialPtr> materials;
    // A new key gets an empty pointer here, which the branch below fills through the reference.
    MaterialPtr& slot = materials[{name, color.r, color.g, color.b, color.a}];
    if (!slot) {
        slot = std::make_shared<Material>();
        slot->name = name;
        slot->color = color;
        // Opaque colours keep the queue a new Material starts with.
        if (color.a < 1) slot->renderQueue = 3000;
    }
    return slot;
}

GameObject& Part(Transform& parent, const std::string& name, MeshPtr mesh, Color color, Vector3 position,
                 Vector3 eulerDegrees) {
    GameObject& part = GameObject::Create(name, &parent);
    part.transform().SetLocalPosition(position);
    part.transform().SetLocalEulerAngles(eulerDegrees);
    part.AddComponent<MeshFilter>({.mesh = std::move(mesh)});
    part.AddComponent<Renderer>({.materials = {Paint(name, color)}});
    return part;
}

ParticleSystem& UprightEmitter(Transform& parent, const std::string& name, const ParticleSystemDefinition& d,
                               Vector3 position) {
    GameObject& emitter = GameObject::Create(name, &parent);
    emitter.transform().SetLocalPosition(position);
    // Undoes the pitch the effect is made with, so "up" of the emitter is the world's up.
    emitter.transform().SetLocalEulerAngles({-90, 0, 0});
    return emitter.AddComponent<ParticleSystem>(d);
}

}  // namespace TemplateParts
