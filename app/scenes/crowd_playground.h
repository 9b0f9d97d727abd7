// The crowd playground: a field with 20 characters under a camera, where a click (or a touch)
// drops a blast under the pointer, so ragdolls can be watched flying, resting and standing up;
// with the real weapons, a held finger fires the weapon picked on the weapon bar instead.
// Left alone it blasts (or fires) by itself; Tab (or the last character out) moves on to the
// next field shape, R brings a fresh crowd.
#pragma once

#include <cstdint>

#include "game/field/field_controller.h"
#include "game/field/field_shape.h"
#include "game/scene/crowd_level.h"
#include "game/weapons/weapon_data.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"

class CrowdWeapons;
class InGamePanel;

struct CrowdPlaygroundDefinition {
    FieldShape shape = FieldShape::Circle;
    int characters = 20;
    // Seconds without a click before the playground blasts by itself; 0: never.
    float autoBlastSeconds = 2.0f;
    uint32_t seed = 1;
    // The real weapons, their bar and the player data instead of the stand-in blasts: a held
    // finger fires, and left alone the playground holds fire on a standing character.
    bool weapons = false;
};

class CrowdPlayground final : public Behaviour, public IPointerDownHandler {
public:
    using Definition = CrowdPlaygroundDefinition;
    explicit CrowdPlayground(const Definition& d = {}) : _d(d), _shape(d.shape) {}

    // The weapon the playground fires: stands in for the real ones.
    static WeaponData StandInWeapon();

    // A blast on the ground at `point`, dealt by the field like a weapon's.
    void Blast(const Vector3& point);
    // Replaces the level by a fresh crowd on a field of this shape.
    void ShowField(FieldShape shape);
    FieldShape Shape() const { return _shape; }
    FieldController* Field() const { return _level.field.Get(); }
    const CrowdLevel& Level() const { return _level; }
    int Blasts() const { return _blasts; }

    void OnPointerDown(const PointerEventData& e) override;

    // Set by the scene builder: the texts it keeps up to date and the panel it listens to.
    ObjectPtr<Text> Status;
    ObjectPtr<InGamePanel> Panel;
    ObjectPtr<CrowdWeapons> Weapons;  // with the real weapons only

protected:
    void Start() override;
    void Update() override;

private:
    Definition _d;
    FieldShape _shape;
    CrowdLevel _level;
    WeaponData _weapon;
    double _lastBlastTime = -1e9;  // scaled
    double _levelStart = 0;        // scaled
    int _targetedAtShot = -1;      // the weapons' shot count when the finger last took aim
    double _quietUntil = 0;        // no blasts by itself before this (after a click)
    int _blasts = 0;
    int _kills = 0;
    int _crowdSeed = 0;

    void AutoBlast();
    void OnAllOut();
    void ShowStatus();
};

// Camera, light, sky, ground, navigation with the in-game panel, the first field and its UI.
CrowdPlayground& BuildCrowdPlayground(const CrowdPlaygroundDefinition& definition = {});
// The playground the settings ask for: "crowd.shape" (circle, square or polygon),
// "crowd.characters", "crowd.seed" and "crowd.weapons" (on unless false), so a screenshot can
// pick its field.
CrowdPlayground& BuildCrowdPlaygroundFromSettings();
