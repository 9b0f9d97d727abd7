// What holding fire costs a frame: a crowd of 20 on the default field under a held finger, with
// no weapon, the default bazooka, the molotov (fires that spread) and the bat (four field hits
// every fifth of a second), over the first fifteen seconds of play (900 frames of 1/60 s), with
// the in-game panel shown and its cooldown indicator, as in the game.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "alloc_counter.h"
#include "data/player_data.h"
#include "data/stats/player_stats.h"
#include "game/field/field_controller.h"
#include "game/input/input_surface.h"
#include "game/scene/crowd_level.h"
#include "game/screens/in_game_panel.h"
#include "game/weapons/ui/weapon_bar_builder.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_base.h"
#include "game/weapons/weapon_rig.h"
#include "isolated.h"
#include "platform/animation/camera_rig.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/device/screen.h"
#include "platform/render/camera.h"
#include "platform/storage/prefs.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "steady_frame.h"
#include "toolkit/navigation/navigation_scene.h"
#include "toolkit/utils/random.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kFrames = 900;

void FrameWhileFiring(IsolatedRun& run, const char* kind) {
    const std::string data =
        std::filesystem::temp_directory_path() / ("weapons-bench-" + std::to_string(::getpid()));
    Settings::Set("data.dir", data);
    Settings::Set("prefs.obscuredSalt", "weapons-bench-salt-0123456789abcdef");
    Settings::Set("app.deviceId", "weapons-bench");
    Random::SetSeed(5);
    auto engine = std::make_unique<Engine>();
    Screen::SetResolution(540, 960, false);  // as the window records it
    PlayerStats::Initialize(PlayerData::Stats());

    GameObject& cam = GameObject::Create("Main Camera");
    cam.transform().SetPosition({0, 19, -21});
    cam.transform().LookAt(Vector3{0, 0, 1});
    Camera& camera = cam.AddComponent<Camera>();
    camera.SetPixelSize(Screen::Width(), Screen::Height());
    GameObject& rig = GameObject::Create("Virtual Camera");
    VirtualCamera& vCam = rig.AddComponent<VirtualCamera>();
    rig.AddComponent<CameraNoise>();
    BuildGround();
    // As in the game: the in-game panel is shown, so the weapon finds its cooldown indicator.
    NavigationScene navigation = NavigationScene::Build();
    InGamePanel& panel = navigation.AddPanel<InGamePanel>("InGamePanel");
    navigation.panels->Open("InGamePanel");
    GameObject& canvas = GameObject::CreateWith<RectTransform>("Canvas");
    canvas.AddComponent<Canvas>().SetSortingOrder(10);
    panel.CooldownShower = BuildWeaponBar(canvas.transform()).cooldown;
    CreateInputSurface();
    CrowdLevel level = BuildCrowdLevel({.characters = 20, .seed = 3});
    WeaponRig weapons;
    if (kind) {
        weapons = BuildWeaponRig({.parent = &level.root->transform(),
                                  .camera = &camera,
                                  .vCam = &vCam,
                                  .groundLayer = LayerMask::Of({kGroundLayer})});
    }
    engine->Step(kFrame);
    if (kind)
        for (const auto& w : weapons.weapons)
            if (w->gameObject().Name() == kind) {
                if (w->Data->Id != PlayerData::DefaultWeaponId)
                    PlayerData::Instance().SetOpenWeapons({{1, -1}, {w->Data->Id, 1000}});
                WeaponUIElement::ButtonClicked.Raise(*w->Data);
            }
    const Vector3 aim = camera.WorldToScreenPoint({0.5f, 0, 0.5f});
    EventSystem::Current().QueuePointerDown({aim.x, aim.y});

    int shots = 0;
    WeaponBase::Fired.Subscribe([&](WeaponBase&) { ++shots; });
    const uint64_t allocsBefore = alloc_counter::Count();
    uint64_t quietAllocs = 0;  // in frames with nothing new: no shot, no object, no tween
    int quietFrames = 0;
    run.Time([&] {
        for (int64_t i = 0; i < run.iterations; ++i) {
            const uint64_t before = alloc_counter::Count();
            const int shotsBefore = shots;
            const FrameNews news(*engine);
            engine->Step(kFrame);
            if (shots == shotsBefore && news.MadeNothingNew()) {
                quietAllocs += alloc_counter::Count() - before;
                ++quietFrames;
            }
        }
    });
    run.counters["allocs_per_frame"] =
        static_cast<double>(alloc_counter::Count() - allocsBefore) / static_cast<double>(kFrames);
    run.counters["quiet_allocs"] = static_cast<double>(quietAllocs) / std::max(1, quietFrames);
    run.counters["shots"] = shots;
    run.counters["out"] = static_cast<double>(level.field->OutOfFieldChars().size());
    WeaponBase::Fired.Clear();
    engine.reset();
    Prefs::Close();
    std::filesystem::remove_all(data);
}

// Each weapon in a process of its own: the player data and the stat store are process-wide.
void FrameWhileFiring(benchmark::State& state, const char* kind) {
    RunIsolated(state, [&](IsolatedRun& run) { FrameWhileFiring(run, kind); });
}

}  // namespace

BENCHMARK_CAPTURE(FrameWhileFiring, NoWeapon, nullptr)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameWhileFiring, Bazooka, "Bazooka")
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameWhileFiring, Molotov, "Molotov")
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameWhileFiring, BaseballBat, "BaseballBat")
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
