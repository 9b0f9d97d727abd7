/*
 * Puts the weapons into the playground and fires them with a finger of its own. Build makes the
 * parts that outlast a level once, then ArmLevel gives each new level its weapon rig and refills
 * the bar from the player data. HoldFireAt queues pointer events like those of a real finger, so
 * its shots take the same path through the input surface as a player's. Both kinds of press come
 * back through OnPressed, where _botPressing tells them apart, and Update lifts the finger when
 * its time is up.
 */
#include "app/scenes/crowd_weapons.h"

#include <string>

#include "data/player_data.h"
#include "data/stats/player_stats.h"
#include "game/input/input_controller.h"
#include "game/input/input_surface.h"
#include "game/screens/in_game_panel.h"
#include "game/weapons/kinds/grenade_behaviour.h"
#include "game/weapons/ui/weapon_cooldown_shower.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_controller.h"
#include "platform/animation/camera_rig.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/device/input.h"
#include "platform/device/screen.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "toolkit/coroutines/coroutine_controller.h"

namespace {

constexpr int kBarSortingOrder = 10;  // over the touch surface, so the bar takes its own taps

// Runs during static initialization, so the key is declared before any scene reads it; the bool
// exists only to carry that call.
const bool kKeysDeclared = [] {
    Settings::DeclareKey("crowd.weapon",
                         "the weapon kind the crowd playground hands over each level (Katana, Grenade, "
                         "Dynamite, Molotov, BaseballBat; default: none)");
    return true;
}();

}  // namespace

CrowdWeapons& CrowdWeapons::Build(InGamePanel& panel) {
    // The camera shakes through a virtual camera at its pose, with the noise the weapons drive.
    Camera* camera = Camera::Main();
    GameObject& rig = GameObject::Create("Virtual Camera");
    rig.transform().SetPositionAndRotation(camera->transform().Position(), camera->transform().Rotation());
    VirtualCamera& vCam = rig.AddComponent<VirtualCamera>();
    rig.AddComponent<CameraNoise>();
    camera->gameObject().AddComponent<CameraBrain>();

    CreateInputSurface({.sortingOrder = 0});

    GameObject& canvas = GameObject::CreateWith<RectTransform>("Weapon Bar Canvas");
    canvas.AddComponent<Canvas>().SetSortingOrder(kBarSortingOrder);
    canvas.AddComponent<CanvasScaler>(CanvasScaler::Definition{.referenceResolution = {540, 960}});
    GameObject& purse = GameObject::CreateWith<RectTransform>("Purse", &canvas.transform());
    auto& purseRect = static_cast<RectTransform&>(purse.transform());
    purseRect.SetAnchorMin({0, 1});
    purseRect.SetAnchorMax({1, 1});
    purseRect.SetPivot({0.5f, 1});
    // Anchored to both top corners, so the width is relative: on a canvas 540 wide, -24 leaves
    // 516, a margin of 12 on each side.
    purseRect.SetSizeDelta({-24, 28});
    purseRect.SetAnchoredPosition({0, -172});
    Text& purseText = purse.AddComponent<Text>();
    purseText.SetFontSize(18);
    purseText.SetAlignment(TextAnchor::MiddleCenter);
    purseText.SetColor(Color::White());
    // Text that took raycasts would swallow taps meant for the touch surface below.
    purseText.SetRaycastTarget(false);

    auto& weapons = canvas.AddComponent<CrowdWeapons>();
    weapons._panel = panel;
    weapons._camera = camera;
    weapons._vCam = vCam;
    weapons._bar = BuildWeaponBar(canvas.transform());
    weapons.Purse = purseText;
    panel.CooldownShower = weapons._bar.cooldown;
    return weapons;
}

void CrowdWeapons::Start() {
    InputController::Pressed.Subscribe(this, &CrowdWeapons::OnPressed);
    WeaponBase::Fired.Subscribe(this, &CrowdWeapons::OnFired);
    ShowPurse();
}

// The events are static and outlive this component, so each subscription made in Start has to be
// taken back here.
void CrowdWeapons::OnDestroy() {
    InputController::Pressed.Unsubscribe(this, &CrowdWeapons::OnPressed);
    WeaponBase::Fired.Unsubscribe(this, &CrowdWeapons::OnFired);
}

// Needed once per level, since the rig hangs under the level's root. The hand-over comes before
// Initialize because it changes the player data at once, and the bar is built from that data; only
// the picking waits.
void CrowdWeapons::ArmLevel(const CrowdLevel& level) {
    _rig = BuildWeaponRig({.parent = level.root ? &level.root->transform() : nullptr,
                           .camera = _camera.Get(),
                           .vCam = _vCam.Get(),
                           .groundLayer = LayerMask::Of({kGroundLayer})});
    _shots = 0;
    if (const std::string kind = Settings::GetString("crowd.weapon"); !kind.empty()) HandOver(kind);
    // The panel opens with each level: the bar is built again from the player data.
    if (_bar.controller) _bar.controller->Initialize();
}

// One purchase's worth, without the coins, unlocked if need be; picked once the controller and
// the bar are up.
void CrowdWeapons::HandOver(const std::string& kind) {
    // The kind is matched against the name of the weapon's game object, so renaming those objects
    // changes which settings work.
    for (const ObjectPtr<WeaponBase>& weapon : _rig.weapons) {
        if (!weapon || weapon->gameObject().Name() != kind) continue;
        std::shared_ptr<const WeaponData> data = weapon->Data;
        PlayerData& player = PlayerData::Instance();
        if (player.PlayerLevel() < data->Level) player.SetPlayerLevel(data->Level);
        if (data->Amount != PlayerData::Unlimited) {
            // Removed before it is added, so that ammunition left from the level before does not
            // pile up on the new purchase. An unlimited weapon has no count to refill and skips
            // this.
            player.RemoveWeapon(data->Id);
            player.AddWeapon(data->Id, data->Amount);
        }
        // The callback runs later, when this component or the level's weapons may be gone: self is
        // a checked handle, and data shares ownership, so it stays valid either way.
        CoroutineController::DoAfterGivenTime(0.1f, [self = ObjectPtr<CrowdWeapons>(this), data] {
            WeaponUIElement::ButtonClicked.Raise(*data);
            if (!self || !self->_bar.controller) return;
            for (const ObjectPtr<WeaponUIElement>& element : self->_bar.controller->Elements())
                if (element && element->Weapon()->Id == data->Id) element->ToggleSelection(true);
        });
        return;
    }
    Log::Warning("crowd.weapon: no weapon kind '" + kind + "'");
}

// A held weapon whose object is switched off counts as none, which gives an empty string.
std::string CrowdWeapons::HeldKind() const {
    WeaponBase* held = _rig.controller ? _rig.controller->CurrentWeapon() : nullptr;
    return held && held->gameObject().ActiveSelf() ? held->gameObject().Name() : std::string();
}

void CrowdWeapons::OnFired(WeaponBase&) { ++_shots; }

void CrowdWeapons::HoldFireAt(const Vector3& ground) {
    if (PlayerFiring() || !_camera) return;
    // A grenade rolls on 5.2 flattened throw directions: a player learns to throw it short.
    Vector3 aim = ground;
    if (WeaponBase* held = _rig.controller ? _rig.controller->CurrentWeapon() : nullptr;
        held && held->gameObject().Name() == "Grenade" && held->Model())
        for (int i = 0; i < 6; ++i) {
            // Dropping y after normalizing makes a steep throw roll less: a direction of (0, -0.6,
            // 0.8) flattens to length 0.8, so a roll of 5.2 pulls the aim back by 4.16. The
            // direction depends on the aim it yields, hence the repeated passes; each starts again
            // from the ground point, so the shifts do not add up.
            Vector3 d = glm::normalize(aim - held->Model()->Position());
            d.y = 0;
            aim = ground - d * GrenadeBehaviour::RollDistance;
        }
    // The weapons aim a little up and left of the finger (the bat right under it); put the
    // finger where they hit the point.
    const Vector3 screen = _camera->WorldToScreenPoint(aim);
    const bool underFinger = HeldKind() == "BaseballBat";
    // On a screen of 540 by 960 the finger lands 21.6 pixels right of the point and 38.4 below it.
    const Vector2 finger{screen.x + (underFinger ? 0 : 0.04f * static_cast<float>(Screen::Width())),
                         screen.y - (underFinger ? 0 : 0.04f * static_cast<float>(Screen::Height()))};
    // Already down: the finger slides over, as a player's would.
    if (_botFinger) {
        EventSystem::Current().QueuePointerMove(finger);
    } else {
        // Set before the press is queued, so OnPressed finds the flag when the event arrives and
        // does not take it for a player's.
        _botPressing = true;
        EventSystem::Current().QueuePointerDown(finger);
    }
    _botFinger = finger;
    // Each call moves the deadline: calls at 10.0 and 11.0 seconds keep the finger down until
    // 12.5.
    _botReleaseAt = Time::RealtimeSinceStartup() + BotHoldSeconds;
}

// IsPressed does not tell whose finger is down, so a press counts as the player's only while the
// playground's own finger is up.
bool CrowdWeapons::PlayerFiring() const { return InputController::IsPressed() && !_botFinger; }

// Before the first press the stored time is -1e9, so the result is huge and reads as a player long
// idle.
double CrowdWeapons::SinceLastPlayerPress() const { return Time::RealtimeSinceStartup() - _lastPlayerPress; }

void CrowdWeapons::Update() {
    // The finger goes up where it was last put, so the position must be read before the reset.
    if (_botFinger && Time::RealtimeSinceStartup() >= _botReleaseAt) {
        EventSystem::Current().QueuePointerUp(*_botFinger);
        _botFinger.reset();
    }
    PlayerData& player = PlayerData::Instance();
    if (Input::GetKeyDown(KeyCode::C)) player.AddCurrency(100);
    if (Input::GetKeyDown(KeyCode::L)) {
        player.SetPlayerLevel(player.PlayerLevel() + 1);
        // The bar is rebuilt so that it reflects the new player level.
        if (_bar.controller) _bar.controller->Initialize();
    }
    ShowPurse();
}

void CrowdWeapons::OnPressed(bool down) {
    if (!down) return;
    if (_botPressing) {
        _botPressing = false;  // this press is the playground's own
        return;
    }
    _lastPlayerPress = Time::RealtimeSinceStartup();
}

void CrowdWeapons::ShowPurse() {
    if (!Purse) return;
    const PlayerData& player = PlayerData::Instance();
    const std::string text = "<color=#FFD24A><b>" + std::to_string(player.CurrencyAmount()) +
                             "</b> coins</color>    player level " + std::to_string(player.PlayerLevel());
    // Called every frame, so the text is set only when the balance or level has changed.
    if (Purse->GetText() != text) Purse->SetText(text);
}
