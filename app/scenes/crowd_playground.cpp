/*
 * Sets up a test scene and runs an endless round of crowd fields in it. ShowField replaces the
 * level, blasts or weapon shots drive the characters out, and the field's all-out event leads to
 * OnAllOut, which logs the time and schedules the next shape. Clicks, the Space key and AutoBlast
 * end in Blast, except that with weapons AutoBlast aims their held fire instead. _lastBlastTime
 * and _quietUntil are the shared clocks that keep automatic blasts apart from each other and away
 * from the user's clicks. The weapons have to be set before ShowField runs, or that level is not
 * armed.
 */
#include "app/scenes/crowd_playground.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "app/scenes/crowd_weapons.h"
#include "data/player_data.h"
#include "data/stats/player_stats.h"
#include "game/characters/char_controller.h"
#include "game/characters/char_spine_behaviour.h"
#include "game/field/field_controller.h"
#include "game/scene/scene_parts.h"
#include "game/screens/in_game_panel.h"
#include "platform/animation/tween.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/device/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "toolkit/navigation/navigation_scene.h"
#include "toolkit/utils/random.h"

namespace {

// Known before the player checks its command line, which it does before any scene is built.
const bool kKeysDeclared = [] {
    Settings::DeclareKey("crowd.shape",
                         "the crowd playground's first field: circle, square or polygon (default: circle)");
    // As many characters as a level may hold.
    Settings::DeclareKey("crowd.characters", "characters on the crowd playground's field (default: 20)",
                         Settings::Rule::Whole(0, 200));
    // The upper limit is that of a signed int, since the seed is read back as an int before it
    // becomes unsigned.
    Settings::DeclareKey("crowd.seed", "the crowd playground's looks and places (default: 1)",
                         Settings::Rule::Whole(0, INT32_MAX));
    Settings::DeclareKey("crowd.weapons",
                         "the crowd playground fires the real weapons with their bar (default: true)",
                         Settings::Rule::Flag());
    return true;
}();

constexpr float kNextFieldDelay = 3.0f;   // seconds after the last character is out
constexpr float kQuietAfterClick = 6.0f;  // seconds a click holds the automatic blasts back

const char* ShapeName(FieldShape shape) {
    switch (shape) {
        case FieldShape::Circle:
            return "Circle";
        case FieldShape::Square:
            return "Square";
        case FieldShape::NGon:
            return "Polygon";
    }
    // Reached just for a value outside the three shapes; a new shape needs its own case above and
    // a larger modulus in NextShape.
    return "?";
}

// Relies on the shapes being numbered 0 to 2: from 2 the next is (2 + 1) % 3 = 0.
FieldShape NextShape(FieldShape shape) { return static_cast<FieldShape>((static_cast<int>(shape) + 1) % 3); }

MaterialPtr Paint(Color color, int queue = 2000) {
    auto m = std::make_shared<Material>();
    m->color = color;
    m->renderQueue = queue;
    return m;
}

// A flash and a spray of sparks where the blast went off; both go by themselves.
void ShowExplosion(const Vector3& at) {
    GameObject& sparks = GameObject::Create("Blast");
    sparks.transform().SetPosition(at);
    sparks.AddComponent<ParticleSystem>(ParticleSystemDefinition{.duration = 0.2f,
                                                                 .loop = false,
                                                                 .startLifetime = 0.8f,
                                                                 .startSpeed = 8.0f,
                                                                 .startSize = 0.45f,
                                                                 .startColor = {1.0f, 0.75f, 0.2f, 1},
                                                                 .endColor = {0.35f, 0.3f, 0.3f, 0},
                                                                 .endSizeFactor = 2.0f,
                                                                 .gravityModifier = 0.6f,
                                                                 .rateOverTime = 0,
                                                                 .bursts = {{0, 60}},
                                                                 .spreadAngle = 75});
    // All 60 sparks start at time 0 and live 0.8 s, so the object outlasts them before it is
    // removed.
    Destroy(sparks, 1.5f);

    GameObject& flash = GameObject::Create("Flash");
    flash.transform().SetPosition(at);
    flash.transform().SetLocalScale(Vectors::One * 0.3f);
    flash.AddComponent<MeshFilter>({.mesh = Meshes::Sphere(0.5f, 20)});
    flash.AddComponent<Renderer>({.materials = {Paint({1.0f, 0.85f, 0.35f, 0.55f}, 3000)}});
    // The capture refers to the object itself and not to the local name, so it stays valid after
    // this function returns, as long as nothing else destroys the flash before the tween ends.
    flash.transform().DOScale(5.0f, 0.25f).OnComplete([&flash] { Destroy(flash); });
}

using SceneParts::UiChild;

Text& Label(const char* name, Transform& canvas, float y, float fontSize, std::string text,
            TextAnchor anchor) {
    // The sign of y picks the edge: 40 sits 40 above the bottom, -50 sits 50 below the top. Zero
    // counts as the top edge. The label spans the canvas width less 40.
    const float top = y > 0 ? 0.0f : 1.0f;
    RectTransform& rect = UiChild(name, canvas, {0, top}, {1, top}, {0, y}, {-40, fontSize * 1.6f});
    Text& label = rect.gameObject().AddComponent<Text>();
    label.SetText(std::move(text));
    label.SetFontSize(fontSize);
    label.SetAlignment(anchor);
    label.SetColor(Color::White());
    // Lets presses on the text reach the touch surface, which fills the same canvas.
    label.SetRaycastTarget(false);
    return label;
}

}  // namespace

// The weapon that Blast hands to the field, whether the real weapons are on or not.
WeaponData CrowdPlayground::StandInWeapon() {
    WeaponData weapon;
    weapon.Id = 0;
    weapon.ExplosionForce = 1500;
    weapon.ExplosionRadius = 4.0f;
    weapon.ExplosionUpward = 1.0f;
    weapon.Amount = -1;
    return weapon;
}

void CrowdPlayground::Start() {
    _weapon = StandInWeapon();
    ShowField(_d.shape);
}

// Used for the first field, the keys and the timed change alike, so all state that belongs to one
// level is reset here.
void CrowdPlayground::ShowField(FieldShape shape) {
    if (GameObject* old = _level.root.Get()) Destroy(old);
    _shape = shape;
    _kills = 0;
    // The counter rises with each field, so even the same shape shown again gets a new seed. The
    // same seed setting and the same number of fields before it give the same seed again.
    _level = BuildCrowdLevel(
        {.shape = shape, .characters = _d.characters, .seed = _d.seed + static_cast<uint32_t>(_crowdSeed++)});
    // The event belongs to the field just built, so each level needs its own subscription.
    _level.field->AllCharsOutOfField.Subscribe(this, &CrowdPlayground::OnAllOut);
    if (Weapons) Weapons->ArmLevel(_level);
    _levelStart = Time::TimeSinceStart();
    // With an interval of 3 s this sets the last blast 2 s into the past, so the wait is over
    // after 1 s.
    _lastBlastTime = Time::TimeSinceStart() - _d.autoBlastSeconds + 1.0;  // the first a second from now
    ShowStatus();
}

void CrowdPlayground::OnPointerDown(const PointerEventData& e) {
    Camera* camera = Camera::Main();
    if (!camera) return;
    RaycastHit hit;
    // Just the ground layer counts, up to 500 units away. A press that misses it neither blasts
    // nor holds the automatic blasts back.
    if (!Physics::Raycast(camera->ScreenPointToRay({e.position.x, e.position.y, 0}), hit, 500.0f,
                          LayerMask::Of({kGroundLayer})))
        return;
    _quietUntil = Time::TimeSinceStart() + kQuietAfterClick;
    Blast(hit.point);
}

void CrowdPlayground::Blast(const Vector3& point) {
    ++_blasts;
    // Set for blasts of any origin, so the automatic interval also restarts after a click or the
    // Space key.
    _lastBlastTime = Time::TimeSinceStart();
    ShowExplosion(point);
    if (FieldController* field = _level.field.Get()) field->OnWeaponHit(_weapon, point);
}

void CrowdPlayground::Update() {
    if (Input::GetKeyDown(KeyCode::Tab)) ShowField(NextShape(_shape));
    if (Input::GetKeyDown(KeyCode::R)) ShowField(_shape);
    // Blasts at the world origin. Unlike a click it does not set the quiet time, so automatic
    // blasts go on after their normal interval.
    if (Input::GetKeyDown(KeyCode::Space)) Blast(Vectors::Zero);
    // The panel keeps the count; _kills is a copy, compared each frame so that the label is
    // rewritten just when the number moves.
    if (Panel && Panel->KillCount() != _kills) {
        _kills = Panel->KillCount();
        ShowStatus();
    }
    AutoBlast();
}

// Next to a character still standing in the field, on its inner side, so the blast throws
// it outwards; now and then one lands where it only knocks people over.
void CrowdPlayground::AutoBlast() {
    const double now = Time::TimeSinceStart();
    // An interval of zero or less turns the automatic blasts off, with weapons as well.
    if (_d.autoBlastSeconds <= 0 || now < _quietUntil) return;
    // With the weapons the finger stays down and moves on to a new target after every shot.
    const bool retarget = Weapons && Weapons->ShotsThisLevel() != _targetedAtShot;
    // A changed shot count skips the wait. If no shot has followed the last target, a new one is
    // still chosen once the interval has passed.
    if (!retarget && now - _lastBlastTime < _d.autoBlastSeconds) return;
    std::vector<Vector3> standing;
    for (const auto& person : _level.characters)
        if (person && person->SpineBehaviour() && person->SpineBehaviour()->IsInField())
            standing.push_back(person->CharSpine->Position());
    // The clock is left alone here, so the search is repeated next frame.
    if (standing.empty()) return;
    // The index stays in range because the upper bound of the integer Range is taken as exclusive.
    Vector3 target = standing[static_cast<size_t>(Random::Range(0, static_cast<int>(standing.size())))];
    // Flattened to the ground, so the distance from the centre and the shift below ignore height.
    target.y = 0;
    const float out = glm::length(target);
    const bool knockOver = Random::Range(0, 3) == 0;
    // Moves the target 1.5 towards the centre: a character at x = 6 gives 4.5 and is pushed
    // outwards, while a knock-over keeps 6, right under them. From 1 it becomes -0.5, which still
    // lies on the inner side. Within 0.5 of the centre the point is kept, which also avoids
    // dividing by zero.
    if (out > 0.5f) target -= target / out * (knockOver ? 0.0f : 1.5f);
    if (Weapons) {
        // A player's finger holds the playground's own back, as a click does the blasts.
        if (Weapons->PlayerFiring() || Weapons->SinceLastPlayerPress() < kQuietAfterClick) return;
        // Clock and shot count are recorded just when the target is really passed on, so an
        // attempt given up for the player's finger is made again next frame.
        _lastBlastTime = now;
        _targetedAtShot = Weapons->ShotsThisLevel();
        Weapons->HoldFireAt(target);
        return;
    }
    Blast(target);
}

void CrowdPlayground::OnAllOut() {
    // Shows _kills as of the last comparison in Update; if the panel's count has risen since, the
    // label follows at the next one.
    ShowStatus();
    std::string line = std::string("crowd: ") + ShapeName(_shape) + " field of " +
                       std::to_string(_d.characters) + " cleared in " +
                       std::to_string(Time::TimeSinceStart() - _levelStart) + " s";
    if (Weapons)
        line += " with " + std::to_string(Weapons->ShotsThisLevel()) + " shots, holding " +
                (Weapons->HeldKind().empty() ? std::string("nothing") : Weapons->HeldKind());
    Log::Plain(line);
    // The cleared field stays in view during the delay, and the shape is worked out when the call
    // fires, from the one then showing.
    Tween::DelayedCall(kNextFieldDelay, [this] { ShowField(NextShape(_shape)); }).SetTarget(*this);
}

void CrowdPlayground::ShowStatus() {
    // The label is assigned from outside, after the component has been created, so it may not be
    // there yet.
    if (!Status) return;
    Status->SetText(std::string(ShapeName(_shape)) + " field   <b>out " + std::to_string(_kills) + " / " +
                    std::to_string(_d.characters) + "</b>");
}

CrowdPlayground& BuildCrowdPlayground(const CrowdPlaygroundDefinition& definition) {
    auto sky = std::make_shared<Material>();
    sky->name = "Sky";
    sky->SetColor("_TopColor", {0.35f, 0.6f, 0.95f, 1});
    sky->SetColor("_BottomColor", {0.9f, 0.95f, 1.0f, 1});
    RenderSettings::SetSkybox(sky);

    GameObject& camera = GameObject::Create("Main Camera");
    camera.transform().SetPosition({0, 19, -21});
    camera.transform().LookAt(Vector3{0, 0, 1.0f});
    camera.AddComponent<Camera>({.fieldOfView = 60.0f});

    GameObject& sun = GameObject::Create("Sun");
    sun.transform().SetEulerAngles({55, -35, 0});
    sun.AddComponent<Light>({.intensity = 0.95f});
    BuildGround();

    NavigationScene navigation = NavigationScene::Build();
    InGamePanel& panel = navigation.AddPanel<InGamePanel>("InGamePanel");
    navigation.panels->Open("InGamePanel");

    GameObject& canvasObject = GameObject::CreateWith<RectTransform>("Playground Canvas");
    // The touch surface below covers the whole screen, so this canvas is ordered beneath those
    // with a higher number to leave their controls reachable.
    canvasObject.AddComponent<Canvas>().SetSortingOrder(-1);
    Transform& canvas = canvasObject.transform();
    RectTransform& surface = UiChild("Touch Surface", canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    // Invisible, but it gives presses something to hit; the playground sits on the same object to
    // receive them.
    surface.gameObject().AddComponent<Image>().SetColor(Color::Clear());
    auto& playground = surface.gameObject().AddComponent<CrowdPlayground>(definition);
    playground.Panel = panel;
    // The stat store is initialised before the weapons are built, and the panel they are given
    // already exists. Without weapons neither step runs.
    if (definition.weapons) {
        // What the game's first scene will hold: the stat store with the coins and weapons.
        PlayerStats::Initialize(PlayerData::Stats());
        playground.Weapons = CrowdWeapons::Build(panel);
    }
    Label("Title", canvas, -50, 40, "<b>Crowd</b> <color=#FFD700>playground</color>",
          TextAnchor::MiddleCenter);
    playground.Status = Label("Status", canvas, -105, 28, "", TextAnchor::MiddleCenter);
    // The hint moves with the mode: -145 puts it under the status line at the top, 40 puts it at
    // the bottom edge.
    if (definition.weapons)
        Label("Hint", canvas, -145, 18,
              "hold: fire    bar: pick, buy    C: +100 coins    L: +1 level    Tab, R: fields",
              TextAnchor::MiddleCenter);
    else
        Label("Hint", canvas, 40, 20, "click: blast    Tab: next field    R: new crowd",
              TextAnchor::MiddleCenter);
    return playground;
}

CrowdPlayground& BuildCrowdPlaygroundFromSettings() {
    CrowdPlaygroundDefinition d;
    const std::string shape = Settings::GetString("crowd.shape", "circle");
    // Circle and unknown names both leave the definition's own shape in place; an unknown name
    // also logs a warning, so a typing error does not stop the run.
    if (shape == "square")
        d.shape = FieldShape::Square;
    else if (shape == "polygon")
        d.shape = FieldShape::NGon;
    else if (shape != "circle")
        Log::Warning("crowd.shape: '" + shape + "' is not circle, square or polygon; showing a circle");
    // The definition's own values serve as defaults for the count and the seed; a negative count
    // becomes an empty field.
    d.characters = std::max(0, Settings::GetInt("crowd.characters", d.characters));
    d.seed = static_cast<uint32_t>(Settings::GetInt("crowd.seed", static_cast<int>(d.seed)));
    d.weapons = Settings::GetBool("crowd.weapons", true);
    return BuildCrowdPlayground(d);
}
