/*
 * Builds the whole scene in one call and returns a struct of pointers into it. The seed is fixed
 * and the levels are checked first, so a bad level throws before the functions here create an
 * object. Camera, world, services and navigation follow, then the panels, which need the
 * navigation. The HUD placer, the sound cues and the start-screen opener copy pointers that
 * earlier steps stored in the scene, so the order of the calls matters. The game's controllers
 * come near the end, and the start state then replaces the player's values. A second entry point
 * fills the definition from the settings and calls the first.
 */
#include "game/scene/game_scene.h"

#include <memory>
#include <random>

#include "game/flow/level_asset.h"
#include "game/input/input_surface.h"
#include "game/scene/crowd_level.h"
#include "game/scene/field_camera.h"
#include "game/screens/common_overlay_views.h"
#include "game/tutorials/tutorial_views.h"
#include "game/weapons/ui/weapon_cooldown_shower.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "platform/core/settings.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/render_frame.h"
#include "toolkit/analytics/kes_analytics_controller.h"
#include "toolkit/gm/kes_gm_controller.h"
#include "toolkit/utils/random.h"

namespace {

// Canvases, bottom to top. Popups and overlays come from the navigation's defaults (10, 20).
constexpr int kInputOrder = -1;  // under the panels: the weapon bar and buttons take touches first
constexpr int kPanelOrder = 0;
constexpr int kCoinCounterOrder = 5;
constexpr int kTutorialOrder = 6;
// Above the panels, the coins and the tutorials, yet below the popups at 10, so a popup opened
// during a fade is not covered by it.
constexpr int kCoverOrder = 8;

// The view drops 16 units over a depth of 21 (from z -20.5 to 0.5), which makes a downward angle
// of about 37 degrees. Camera and rig both start from this pose.
constexpr Vector3 kCameraPosition{0, 16, -20.5f};
constexpr Vector3 kCameraLooksAt{0, 0, 0.5f};

// Tests whether a seed was given, not its value: a seed of 0 is used as it is and does not lead to
// a random one.
uint32_t ChooseSeed(const std::optional<uint32_t>& seed) {
    if (seed) return *seed;
    return std::random_device{}();
}

// Two objects share one pose and one field of view: the camera with its brain, and the rig that
// carries the framing and the shake. The 60 degrees stand in three places, camera, virtual camera
// and FieldCamera, and have to be changed together.
void BuildCamera(GameScene& scene) {
    GameObject& camera = GameObject::Create("Main Camera");
    camera.transform().SetPosition(kCameraPosition);
    camera.transform().LookAt(kCameraLooksAt);
    scene.camera = &camera.AddComponent<Camera>({.fieldOfView = 60.0f});
    camera.AddComponent<CameraBrain>();

    // The rig the weapons shake: a blast at the weapons' gain of 3 jolts the field by some 15
    // pixels of a 960-pixel screen and has rung out within a quarter of a second, before the
    // katana's next blast lands.
    GameObject& rig = GameObject::Create("Gameplay Camera");
    rig.transform().SetPosition(kCameraPosition);
    rig.transform().LookAt(kCameraLooksAt);
    rig.AddComponent<VirtualCamera>({.priority = 10, .fieldOfView = 60.0f});
    // Framing each level's field for the screen; the shake's noise comes on top.
    rig.AddComponent<FieldCamera>({.fieldOfView = 60.0f});
    // The gain is 0 at rest, so the noise is in place from the start but idle. scene.cameraNoise
    // is the handle through which a shake raises it.
    scene.cameraNoise =
        &rig.AddComponent<CameraNoise>(CameraNoise::Definition{.amplitudeGain = 0,
                                                               .positionAmplitude = {0.05f, 0.08f, 0},
                                                               .rotationAmplitude = {0.45f, 0.3f, 0.2f},
                                                               .frequency = 7.0f,
                                                               .profile = NoiseProfile::Jolt,
                                                               .joltDecay = 0.06f});
}

void BuildWorld() {
    auto sky = std::make_shared<Material>();
    sky->name = "Boot sky";
    sky->SetColor(kSkyTopColor, {0.22f, 0.36f, 0.7f, 1});
    sky->SetColor(kSkyBottomColor, {0.7f, 0.8f, 0.95f, 1});
    RenderSettings::SetSkybox(sky);
    GameObject& sun = GameObject::Create("Sun");
    sun.transform().SetEulerAngles({55, -35, 0});
    sun.AddComponent<Light>({.intensity = 0.95f});
    // Each level brings the island it stands on; the ground is only the endless collider the
    // aim finds and the bodies land on.
    BuildGround().GetComponent<Renderer>()->SetEnabled(false);
}

// The behaviour sits on the cover object itself, not on the canvas: StartScreenOpener takes the
// active state of the behaviour's own object as the sign that the fade is still running.
CrossfadeBehaviour& BuildCrossfade() {
    GameObject& canvas = GameObject::CreateWith<RectTransform>("CrossfadeCanvas");
    canvas.AddComponent<Canvas>().SetSortingOrder(kCoverOrder);
    GameObject& cover = GameObject::CreateWith<RectTransform>("Cover", &canvas.transform());
    auto& rect = static_cast<RectTransform&>(cover.transform());
    // Anchors in opposite corners with a size delta of zero stretch the cover over its whole
    // parent, whatever the screen's shape. A negative delta would leave an uncovered margin.
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});
    // The level plays while the cover clears over it, so touches go through.
    Image& image = cover.AddComponent<Image>();
    image.SetColor({0.06f, 0.07f, 0.12f, 1});
    image.SetRaycastTarget(false);
    return cover.AddComponent<CrossfadeBehaviour>(
        CrossfadeBehaviour::Definition{.crossfadeIn = 0.15f, .crossfadeOut = 0.35f});
}

// One emitter, idle until it is told to play. With a rate of 0, the burst of 70 particles at time
// 0 is its only source, and it does not loop. The particles fade out because the end colour's
// alpha is set to 0, whatever alpha the caller passes. The seed is the emitter's own and does not
// follow the scene's seed.
ParticleSystem& Confetti(Transform& parent, Vector3 at, Vector3 euler, Color from, Color to, uint32_t seed) {
    GameObject& go = GameObject::Create("Confetti", &parent);
    go.transform().SetLocalPosition(at);
    go.transform().SetLocalEulerAngles(euler);
    return go.AddComponent<ParticleSystem>(ParticleSystemDefinition{.duration = 0.3f,
                                                                    .loop = false,
                                                                    .playOnAwake = false,
                                                                    .startLifetime = 2.4f,
                                                                    .startSpeed = 15.0f,
                                                                    .startSize = 0.32f,
                                                                    .startColor = from,
                                                                    .endColor = to.WithAlpha(0.0f),
                                                                    .endSizeFactor = 0.7f,
                                                                    .gravityModifier = 0.9f,
                                                                    .rateOverTime = 0,
                                                                    .bursts = {{0, 70}},
                                                                    .spreadAngle = 28,
                                                                    .seed = seed});
}

// Two bursts from the field's near corners, then one from its middle, shooting up in front of
// the camera.
ConfettiBehaviour& BuildConfetti() {
    GameObject& root = GameObject::Create("Confetti");
    Transform& t = root.transform();
    const Color pink{1, 0.35f, 0.6f, 1}, yellow{1, 0.86f, 0.25f, 1}, cyan{0.3f, 0.85f, 1, 1};
    const Color green{0.45f, 0.95f, 0.4f, 1}, violet{0.65f, 0.45f, 1, 1};
    // The emitters mirror each other: the left one at x = -8 is turned by -22 degrees about z, the
    // right one at x = 8 by +22, so both lean in towards the middle of the field. Each emitter has
    // a different seed, which keeps the bursts from repeating one pattern.
    ConfettiBatch sides{{Confetti(t, {-8, 0.5f, -6}, {0, 0, -22}, pink, yellow, 3),
                         Confetti(t, {8, 0.5f, -6}, {0, 0, 22}, cyan, violet, 5)},
                        0};
    // The 0.35 holds this batch back behind the sides, which have 0. Its outer two emitters lean
    // outwards, away from the upright one between them.
    ConfettiBatch middle{{Confetti(t, {0, 0.5f, 2}, {0, 0, 0}, yellow, green, 7),
                          Confetti(t, {-3, 0.5f, -2}, {-8, 0, -10}, violet, pink, 11),
                          Confetti(t, {3, 0.5f, -2}, {-8, 0, 10}, green, cyan, 13)},
                         0.35f};
    return root.AddComponent<ConfettiBehaviour>(
        ConfettiBehaviour::Definition{.batches = {sides, middle}, .delayAfterSequence = 1.0f});
}

// Lays the panels' and the tutorials' parts out for the screen, portrait or landscape.
HudPlacer& BuildHudPlacer(const GamePanels& panels, const TutorialLayer& tutorials) {
    // Gives null both for a missing component and for one whose transform is no RectTransform, so
    // the placer's fields can be null.
    const auto rect = [](Component* c) {
        return c ? dynamic_cast<RectTransform*>(&c->transform()) : nullptr;
    };
    // Finds the part by its name. If "TextBand" or "Hand" is renamed in the tutorial views, this
    // still compiles and quietly hands the placer a null.
    const auto child = [](Component* view, const char* name) {
        Transform* t = view ? view->transform().Find(name) : nullptr;
        return t ? dynamic_cast<RectTransform*>(t) : nullptr;
    };
    // The pointers are read once, here, so the panels and the tutorial layer have to be built
    // before this call.
    return GameObject::Create("HudLayout")
        .AddComponent<HudPlacer>(HudPlacer::Definition{
            .kills = panels.kills,
            .level = rect(panels.levelText),
            .coins =
                panels.coins.bar ? dynamic_cast<RectTransform*>(&panels.coins.bar->transform()) : nullptr,
            .coinsLeft = panels.coins.left,
            .coinsRight = panels.coins.right,
            .combo = rect(panels.combo),
            .words = rect(panels.successWords),
            .tutorialLines = {child(tutorials.tap, "TextBand"), child(tutorials.drag, "TextBand")},
            .tutorialHands = {child(tutorials.tap, "Hand"), child(tutorials.drag, "Hand")},
            .barFrame = panels.barFrame,
            .bar = panels.weaponBar.scrollView
                       ? dynamic_cast<RectTransform*>(&panels.weaponBar.scrollView->transform())
                       : nullptr,
            .barContent = rect(panels.weaponBar.controller.Get()),
            .cooldown = rect(panels.weaponBar.cooldown.Get()),
            .card = panels.card});
}

}  // namespace

GameScene BuildGameScene(const GameSceneDefinition& definition) {
    GameScene scene;
    scene.seed = ChooseSeed(definition.seed);
    // Seeded before the levels are loaded and the objects built, so that none of those steps can
    // draw from Random ahead of it. Passing scene.seed back in starts a later run from the same
    // sequence.
    Random::SetSeed(scene.seed);

    // A bad level list or level is found here, before anything plays.
    const std::vector<std::string> levels = LevelAssets::LoadList(definition.levelList);
    // The list is loaded by its resource path without an extension; ".json" is added for the name
    // given to the check, so "Levels/LevelList" becomes "Levels/LevelList.json".
    InGameController::ValidateLevels(levels, definition.levelList + ".json");

    BuildCamera(scene);
    BuildWorld();

    // Created ahead of the game controller, since its boot waits for the GM client.
    GameObject& services = GameObject::Create("Services");
    scene.gm = &services.AddComponent<KesGmController>();
    services.AddComponent<KesAnalyticsController>();

    scene.navigation = NavigationScene::Build({.panelSortingOrder = kPanelOrder});
    scene.panels = BuildGamePanels(scene.navigation, kCoinCounterOrder);
    CommonOverlayViews::Add(scene.navigation);

    scene.input = &CreateInputSurface({.sortingOrder = kInputOrder});
    // The layer's views are needed only by the placer below, so the scene keeps just the
    // controller.
    const TutorialLayer tutorials =
        CreateTutorialLayer({.sortingOrder = kTutorialOrder, .scaleWithScreen = true});
    scene.tutorials = tutorials.controller;
    scene.hud = &BuildHudPlacer(scene.panels, tutorials);
    scene.crossfade = &BuildCrossfade();
    scene.confetti = &BuildConfetti();
    scene.sounds =
        &GameObject::Create("SoundCues")
             .AddComponent<SoundCues>(SoundCues::Definition{.inGame = scene.panels.inGame,
                                                            .combo = scene.panels.combo,
                                                            .claimButton = scene.panels.claimButton});

    // Last: the game controller's boot opens the loading panel and waits for the GM client.
    GameObject& game = GameObject::Create("Game");
    scene.inGame = &game.AddComponent<InGameController>(
        InGameController::Definition{.levels = levels, .levelListName = definition.levelList + ".json"});
    scene.game = &game.AddComponent<GameController>();
    // Must stay after the game controller is added: applied earlier, these values would be
    // replaced when the boot loads the stored stats.
    definition.start.ApplyToPlayer();  // over the stats the boot has just loaded
    // Without a start screen no opener is added and scene.opener stays null. The opener copies the
    // level controller and the cover, so both have to be set by now.
    if (definition.start.open != StartScreen::None)
        scene.opener = &game.AddComponent<StartScreenOpener>(StartScreenOpener::Definition{
            .screen = definition.start.open, .inGame = scene.inGame, .cover = scene.crossfade});

    // Compared with 0 and not tested for being positive, because -1 also asks for a bot, one
    // without a limit.
    if (definition.autoplayLevels != 0) {
        BotFingerDefinition bot = definition.bot;
        // autoplayLevels wins over the count in the bot's own definition: with bot.levels at 5 and
        // autoplayLevels at 2, the bot gets 2.
        bot.levels = definition.autoplayLevels;
        scene.bot = &GameObject::Create("Bot").AddComponent<BotFinger>(bot);
    }
    return scene;
}

GameScene BuildGameSceneFromSettings() {
    GameSceneDefinition definition;
    if (Settings::Has("game.seed")) {
        // Read as 64 bits so that a value out of range is still visible to the check. Narrowed
        // first, 4294967296 would wrap to 0 and pass as a valid seed.
        const int64_t seed = Settings::GetInt64("game.seed");
        if (seed < 0 || seed > UINT32_MAX)
            Settings::ThrowMalformed("game.seed", "a seed from 0 to 4294967295");
        definition.seed = static_cast<uint32_t>(seed);
    }
    definition.autoplayLevels = Settings::GetInt("game.autoplayLevels", 0);
    // A missing key gives 0, which means no bot; -1 is the lowest value with a meaning, so -2 is
    // refused.
    if (definition.autoplayLevels < -1) Settings::ThrowMalformed("game.autoplayLevels", "-1 or more");
    definition.start = GameStartState::FromSettings();
    return BuildGameScene(definition);
}
