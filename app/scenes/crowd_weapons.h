// The weapons in the crowd playground: the camera rig that shakes, the touch surface, the
// weapon bar over it with the cooldown indicator, and a weapon rig in every level, so firing,
// buying and cooldowns can be tried. The in-game panel pays 5 coins a knock-out; C adds 100
// coins and L a player level. Left alone, a finger of its own holds fire on a standing
// character. The
// setting "crowd.weapon" (a kind: Katana, Grenade, ...) hands that weapon over with one
// purchase's ammunition at every level, to see how fast it clears a field.
#pragma once

#include <optional>
#include <string>

#include "game/scene/crowd_level.h"
#include "game/weapons/ui/weapon_bar_builder.h"
#include "game/weapons/weapon_rig.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Camera;
class InGamePanel;
class Text;
class VirtualCamera;
class WeaponBase;

class CrowdWeapons final : public Behaviour {
public:
    static constexpr float BotHoldSeconds = 1.5f;  // real seconds the playground's finger stays down

    // Builds the rig's fixed parts in the scene; the weapons come with each level.
    static CrowdWeapons& Build(InGamePanel& panel);

    // A new level: its own weapon rig (the controller finds the level's field), the bar rebuilt.
    void ArmLevel(const CrowdLevel& level);
    // Holds fire (for BotHoldSeconds more) so the held weapon aims at the ground point; nothing
    // while a player's finger is down.
    void HoldFireAt(const Vector3& ground);
    bool PlayerFiring() const;
    // Real seconds since a player's finger last went down.
    double SinceLastPlayerPress() const;

    const WeaponRig& Rig() const { return _rig; }
    int ShotsThisLevel() const { return _shots; }
    // The weapon held now, by kind ("Bazooka", ...); empty when none is.
    std::string HeldKind() const;
    const WeaponBar& Bar() const { return _bar; }
    ObjectPtr<Text> Purse;  // the balance and the player level

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    ObjectPtr<InGamePanel> _panel;
    ObjectPtr<Camera> _camera;
    ObjectPtr<VirtualCamera> _vCam;
    WeaponBar _bar;
    WeaponRig _rig;
    std::optional<Vector2> _botFinger;
    double _botReleaseAt = 0;        // real seconds
    double _lastPlayerPress = -1e9;  // real seconds
    bool _botPressing = false;
    int _shots = 0;

    void OnPressed(bool down);
    void OnFired(WeaponBase& weapon);
    void HandOver(const std::string& kind);
    void ShowPurse();
};
