/*
 * Sets up a scene with a sky, a camera, a light, physics bodies, plain meshes, effects and a
 * canvas, and keeps handles to the parts callers read or change. Body makes the objects that
 * physics moves, Prop those that are only seen, and Orbit moves the trail's object. The handles
 * live in one static DemoScene, which the play button's click handler also writes to, so a second
 * build replaces what an earlier caller's reference shows.
 */
#include "app/scenes/demo_scene.h"

#include <cmath>
#include <memory>

#include "game/scene/scene_parts.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/sprites.h"

namespace {

using SceneParts::Paint;
using SceneParts::UiChild;

// The collider type can't be deduced from TCollider::Definition, so each call names it, as in
// Body<BoxCollider>; the shape can then be a braced list. The name serves for both the object and
// its material.
template <typename TCollider>
GameObject& Body(const char* name, Vector3 at, const typename TCollider::Definition& shape, Color color) {
    GameObject& go = GameObject::Create(name);
    go.transform().SetPosition(at);
    go.AddComponent<TCollider>(shape);
    go.AddComponent<Rigidbody>({.mass = 1.0f});
    go.AddComponent<Renderer>({.materials = {Paint(name, color)}});
    return go;
}

// Adds neither a collider nor a Rigidbody, so physics bodies pass through it. The mesh is taken by
// value and moved into the filter.
GameObject& Prop(const char* name, Vector3 at, MeshPtr mesh, Color color) {
    GameObject& go = GameObject::Create(name);
    go.transform().SetPosition(at);
    go.AddComponent<MeshFilter>({.mesh = std::move(mesh)});
    go.AddComponent<Renderer>({.materials = {Paint(name, color)}});
    return go;
}

// Moves in a circle so its trail shows.
class Orbit final : public Behaviour {
protected:
    // The circle's centre is (1.5, 3, 7), so x runs from 0 to 3 and z from 5.5 to 8.5; at 1.5
    // radians a second a turn takes about 4.2 seconds.
    void Update() override {
        _angle += Time::DeltaTime() * 1.5f;
        transform().SetPosition({1.5f + std::cos(_angle) * 1.5f, 3.0f, 7.0f + std::sin(_angle) * 1.5f});
    }

private:
    float _angle = 0;
};

}  // namespace

DemoScene& BuildDemoScene() {
    // Static storage keeps the returned reference valid after the call and lets the click handler
    // below use scene without capturing it.
    static DemoScene scene;
    // Drops the handles and the click count of an earlier build, so clicks start at 0 again.
    scene = DemoScene{};

    scene.sky = Paint("Sky", kDemoSkyBottom);
    scene.sky->SetColor("_TopColor", kDemoSkyTop);
    scene.sky->SetColor("_BottomColor", kDemoSkyBottom);
    RenderSettings::SetSkybox(scene.sky);

    GameObject& camera = GameObject::Create("Main Camera");
    camera.transform().SetPosition({0, 4.5f, -9});
    camera.transform().LookAt(Vector3{0, 1.8f, 2});
    camera.AddComponent<Camera>();
    scene.camera = &camera;

    GameObject& sun = GameObject::Create("Sun");
    sun.transform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<Light>({.intensity = 0.9f});

    GameObject& ground = GameObject::Create("Ground");
    ground.AddComponent<PlaneCollider>();
    ground.AddComponent<Renderer>({.materials = {Paint("Ground", {0.35f, 0.7f, 0.35f, 1})}});

    // The three bodies start with their lowest point at y = 0, half their height below the centre:
    // the box is 1.0 tall at 0.5, the ball has radius 0.5 at 0.5, and the capsule is 2.0 tall at
    // 1.0. Change a size and the start height has to follow.
    scene.redBox = &Body<BoxCollider>("Red Box", {0, 0.5f, 0}, {.size = {1.5f, 1.0f, 1.5f}}, kDemoBoxColor);
    Body<SphereCollider>("Blue Ball", {-2.6f, 0.5f, 1.5f}, {.radius = 0.5f}, {0.15f, 0.35f, 0.95f, 1});
    Body<CapsuleCollider>("Yellow Capsule", {2.6f, 1.0f, 1.5f}, {.radius = 0.4f, .height = 2.0f},
                          {0.95f, 0.85f, 0.1f, 1});
    Prop("Pillar", {-4.0f, 1.0f, 6.0f}, Meshes::Cylinder(0.5f, 2.0f), {0.6f, 0.6f, 0.65f, 1});
    // Raised by 0.01 so that the flat disc does not share a plane with the ground, where the two
    // would flicker through each other.
    Prop("Pad", {0, 0.01f, 4.0f}, Meshes::Disc(1.2f), {0.9f, 0.9f, 0.9f, 1});
    Prop("Step", {4.5f, 0, 8.0f},
         Meshes::Prism({{-1, -1}, {1, -1}, {1.4f, 0.6f}, {0, 1.4f}, {-1.4f, 0.6f}}, 0.6f),
         {0.6f, 0.3f, 0.8f, 1});

    GameObject& fountain = GameObject::Create("Fountain");
    fountain.transform().SetPosition({-3.5f, 0, 6.0f});
    fountain.AddComponent<ParticleSystem>(ParticleSystemDefinition{.startLifetime = 1.5f,
                                                                   .startSpeed = 3.0f,
                                                                   .startSize = 0.2f,
                                                                   .startColor = {1, 1, 1, 0.9f},
                                                                   .endColor = {0.5f, 0.8f, 1, 0},
                                                                   .gravityModifier = 0.5f,
                                                                   .rateOverTime = 30});
    GameObject& comet = GameObject::Create("Comet");
    comet.AddComponent<Orbit>();
    comet.AddComponent<TrailRenderer>({.time = 0.6f, .startColor = {1, 0.9f, 0.3f, 1}, .startWidth = 0.3f});

    // Authored for a 1080x1920 portrait screen; other screens scale it, halfway between
    // following their width and their height.
    GameObject& canvasObject = GameObject::CreateWith<RectTransform>("Canvas");
    canvasObject.AddComponent<Canvas>();
    canvasObject.AddComponent<CanvasScaler>(
        CanvasScaler::Definition{.uiScaleMode = ScaleMode::ScaleWithScreenSize,
                                 .referenceResolution = {1080, 1920},
                                 .matchWidthOrHeight = 0.5f});
    Transform& canvas = canvasObject.transform();

    RectTransform& bar = UiChild("Bar", canvas, {0.5f, 1}, {0, -400}, {720, 80});
    Image& barImage = bar.gameObject().AddComponent<Image>();
    barImage.SetColor(kDemoBarColor);
    barImage.SetType(ImageType::Filled);
    barImage.SetFillMethod(FillMethod::Horizontal);
    barImage.SetFillAmount(0.5f);
    scene.bar = &barImage;

    RectTransform& gauge = UiChild("Gauge", canvas, {0, 1}, {140, -600}, {180, 180});
    Image& gaugeImage = gauge.gameObject().AddComponent<Image>();
    gaugeImage.SetColor({0.2f, 0.9f, 0.4f, 1});
    gaugeImage.SetType(ImageType::Filled);
    gaugeImage.SetFillMethod(FillMethod::Radial360);
    gaugeImage.SetFillOrigin(FillOrigin::Top);
    // 0.7 of the full circle is 252 degrees, measured from the top.
    gaugeImage.SetFillAmount(0.7f);
    scene.gauge = &gaugeImage;

    RectTransform& title = UiChild("Title", canvas, {0.5f, 1}, {0, -220}, {900, 180});
    Text& titleText = title.gameObject().AddComponent<Text>();
    titleText.SetText("<b>Ragdoll</b> <color=#FFD700>Blast</color>");
    titleText.SetFontSize(96);
    titleText.SetAlignment(TextAnchor::MiddleCenter);
    titleText.SetColor(Color::White());
    titleText.SetOutline({0.1f, 0.2f, 0.45f, 1}, 5);
    titleText.SetShadow({0, 0, 0.2f, 0.35f}, {0, -8});
    titleText.SetRaycastTarget(false);
    scene.title = &titleText;

    RectTransform& button = UiChild("Play Button", canvas, {0.5f, 0}, {0, 280}, {520, 180});
    Image& buttonImage = button.gameObject().AddComponent<Image>();
    buttonImage.SetColor({0.1f, 0.45f, 0.9f, 1});
    buttonImage.SetSprite(Sprites::Get("button"));
    buttonImage.SetType(ImageType::Sliced);
    Button& buttonComponent = button.gameObject().AddComponent<Button>();
    buttonComponent.OnClick.Subscribe([] { ++scene.clicks; });
    scene.button = &buttonComponent;
    // A child of the button with the button's own size, so it covers the whole face. It is taken
    // out of raycasts below, which leaves the pointer hits to the button's image.
    RectTransform& label = UiChild("Label", button, {0.5f, 0.5f}, {0, 0}, {520, 180});
    Text& labelText = label.gameObject().AddComponent<Text>();
    labelText.SetText("PLAY");
    labelText.SetFontSize(68);
    labelText.SetAlignment(TextAnchor::MiddleCenter);
    labelText.SetShadow({0, 0.1f, 0.35f, 0.6f}, {0, -5});
    labelText.SetRaycastTarget(false);
    scene.buttonLabel = &labelText;
    return scene;
}
