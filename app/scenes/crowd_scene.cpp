/*
 * Builds a crowd of ragdoll figures on a field: the view, light and ground first, then the rings
 * of figures, then a fountain and a moving trail. AddFigure makes and paints one ragdoll per call,
 * and Circling moves the trail's object every frame. Positions and colours come from loop
 * counters, so the same count gives the same layout.
 */
#include "app/scenes/crowd_scene.h"

#include <cmath>
#include <memory>

#include "game/scene/scene_parts.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/ragdoll_builder.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"

namespace {

using SceneParts::Paint;

// Shirt colours of a casual crowd; skin for the head.
constexpr Color kShirts[] = {{0.95f, 0.3f, 0.3f, 1}, {0.25f, 0.55f, 0.95f, 1}, {0.98f, 0.78f, 0.2f, 1},
                             {0.4f, 0.8f, 0.4f, 1},  {0.75f, 0.45f, 0.9f, 1},  {1.0f, 0.55f, 0.2f, 1}};
constexpr Color kSkin{1.0f, 0.82f, 0.68f, 1};

class Circling final : public Behaviour {
protected:
    // The angle is in radians and grows by 1.2 a second whatever the frame rate, so one turn takes
    // about 5.2 seconds.
    void Update() override {
        _angle += Time::DeltaTime() * 1.2f;
        transform().SetPosition({std::cos(_angle) * 5.5f, 2.5f, std::sin(_angle) * 5.5f});
    }

private:
    float _angle = 0;
};

void AddFigure(Vector3 at, float facing, Color shirt) {
    GameObject& root = GameObject::Create("Character");
    root.transform().SetPosition(at);
    root.transform().SetEulerAngles({0, facing, 0});
    const Ragdoll ragdoll = BuildRagdoll(root);
    const MaterialPtr body = Paint("Shirt", shirt), head = Paint("Skin", kSkin);
    // The loop index doubles as the RagdollBone value, so ragdoll.bodies must keep the order of
    // that enum for the head to get the skin colour.
    for (size_t i = 0; i < kRagdollBoneCount; ++i) {
        const bool isHead = static_cast<RagdollBone>(i) == RagdollBone::Head;
        ragdoll.bodies[i]->gameObject().AddComponent<Renderer>({.materials = {isHead ? head : body}});
    }
}

}  // namespace

CrowdScene BuildCrowdScene(int characters) {
    CrowdScene scene;
    auto sky = Paint("Sky", {0.8f, 0.9f, 1, 1});
    sky->SetColor("_TopColor", {0.33f, 0.6f, 0.98f, 1});
    sky->SetColor("_BottomColor", {0.86f, 0.94f, 1.0f, 1});
    RenderSettings::SetSkybox(sky);

    GameObject& camera = GameObject::Create("Main Camera");
    camera.transform().SetPosition({0, 17, -13});
    camera.transform().LookAt(Vector3{0, 0, 0.5f});
    camera.AddComponent<Camera>(CameraDefinition{.fieldOfView = 50});
    scene.camera = &camera;

    GameObject& sun = GameObject::Create("Sun");
    sun.transform().SetEulerAngles({55, -35, 0});
    sun.AddComponent<Light>({.color = {1, 0.97f, 0.9f, 1}, .intensity = 0.75f});
    RenderSettings::SetAmbientLight({0.42f, 0.45f, 0.55f, 1});
    scene.sun = &sun;

    GameObject& ground = GameObject::Create("Ground");
    ground.transform().SetPosition({0, -1.5f, 0});
    ground.AddComponent<PlaneCollider>();
    ground.AddComponent<Renderer>({.materials = {Paint("Ground", {0.45f, 0.62f, 0.9f, 1})}});

    GameObject& field = GameObject::Create("Field");
    field.transform().SetPosition({0, -0.5f, 0});
    field.AddComponent<MeshFilter>({.mesh = Meshes::Cylinder(8.5f, 1.0f, 64)});
    field.AddComponent<Renderer>({.materials = {Paint("Field", {0.45f, 0.82f, 0.45f, 1})}});
    scene.field = &field;

    // Rings of figures around the centre, facing the camera.
    int placed = 0;
    // Later rings hold more, and both loops stop once all are placed: 40 figures fill rings of 4,
    // 13 and 18 at radius 1, 2.8 and 4.6, and the last 5 go into ring 3, which has room for 23.
    // Zero or fewer characters places none.
    for (int ring = 0; placed < characters; ++ring) {
        const float radius = 1.0f + 1.8f * static_cast<float>(ring);
        const int count = ring == 0 ? 4 : 8 + 5 * ring;
        for (int i = 0; i < count && placed < characters; ++i, ++placed) {
            // The start shifts by half a step per ring: ring 1 begins at 0.5/13 of a turn, so its
            // first figure does not stand straight behind ring 0's.
            const float a = glm::two_pi<float>() * (static_cast<float>(i) + 0.5f * static_cast<float>(ring)) /
                            static_cast<float>(count);
            // The heading cycles through 180, 190 and 200 degrees by place in the ring, while the
            // shirt follows the count over the whole crowd.
            AddFigure({std::cos(a) * radius, 0, std::sin(a) * radius},
                      180.0f + 10.0f * static_cast<float>(i % 3),
                      kShirts[static_cast<size_t>(placed) % std::size(kShirts)]);
        }
    }

    GameObject& fountain = GameObject::Create("Fountain");
    fountain.transform().SetPosition({-5.5f, 0, 5.5f});
    fountain.AddComponent<ParticleSystem>(ParticleSystemDefinition{.startLifetime = 1.4f,
                                                                   .startSpeed = 4.0f,
                                                                   .startSize = 0.35f,
                                                                   .startColor = {1, 0.95f, 0.6f, 1},
                                                                   .endColor = {1, 0.4f, 0.2f, 0},
                                                                   .gravityModifier = 0.6f,
                                                                   .rateOverTime = 40});
    GameObject& comet = GameObject::Create("Comet");
    comet.AddComponent<Circling>();
    comet.AddComponent<TrailRenderer>({.time = 0.8f, .startColor = {1, 1, 1, 0.9f}, .startWidth = 0.35f});
    return scene;
}
