/*
 * Connects weapon hits, characters and the in-game panel on one field. Start looks up the
 * characters once and subscribes to each; after that a hit is dealt out by distance, and a
 * character that reports itself out is recorded, unsubscribed and shown on the panel. The record
 * holds each character once, so comparing its size with the tracked list tells when the field is
 * empty.
 */
#include "game/field/field_controller.h"

#include <algorithm>
#include <string>

#include "game/characters/char_controller.h"
#include "game/screens/in_game_panel.h"
#include "game/weapons/weapon_data.h"
#include "platform/animation/tween.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/panel_manager.h"

FieldController::FieldController(const Definition& d)
    : _fieldShape(d.fieldShape), _fieldRadius(d.fieldRadius) {
    for (Transform* corner : d.nGonCorners) _nGonCorners.emplace_back(corner);
    for (GameObject* prop : d.props) _props.emplace_back(prop);
}

void FieldController::Start() {
    _outOfFieldChars.clear();
    _chars.clear();
    for (CharController* person : FindObjectsOfType<CharController>()) _chars.emplace_back(person);
    _outOfFieldChars.reserve(_chars.size());
    for (const auto& person : _chars) {
        // The corner list goes out by address; it is filled in the constructor and not changed
        // afterwards, so a kept pointer goes on seeing the same corners.
        person->SetFieldRadius(_fieldShape, _fieldRadius, &_nGonCorners);
        person->CharOutOfField.Subscribe(this, &FieldController::OnCharOutOfField);
    }
    if (_log.Passes(DebugLevels::Debug)) _log.Debug(std::to_string(_chars.size()) + " characters", "Start");
    Tween::DelayedCall(
        kPanelLookupDelay, [this] { LookUpInGamePanel(); }, /*ignoreTimeScale=*/true)
        .SetTarget(*this);
}

void FieldController::OnDisable() {
    for (const auto& person : _chars)
        if (person) person->CharOutOfField.Unsubscribe(this, &FieldController::OnCharOutOfField);
}

void FieldController::LookUpInGamePanel() {
    PanelManager* panels = Nav::Panel();
    // The cast gives null when another kind of panel is active. Once found, the panel gets the
    // count straight away, as characters may have left before then.
    _inGamePanel = panels ? dynamic_cast<InGamePanel*>(panels->ActivePanelView()) : nullptr;
    if (InGamePanel* panel = _inGamePanel.Get())
        panel->UpdateKillCount(static_cast<int>(_outOfFieldChars.size()));
}

void FieldController::OnWeaponHit(const WeaponData& hitData, const Vector3& centerPoint) {
    HitPeople(hitData, centerPoint);
    HitProps(hitData, centerPoint);
}

// The spine is dropped to the ground; the centre keeps its height, so a blast high above
// reaches less far. Characters already out are pushed again.
void FieldController::HitPeople(const WeaponData& hitData, const Vector3& centerPoint) {
    for (const auto& handle : _chars) {
        CharController* person = handle.Get();
        if (!person || !person->CharSpine) continue;
        const Vector3 spine = person->CharSpine->Position();
        // With a centre 3 up and a radius of 5, the reach along the ground is 4; the comparison is
        // strict, so a spine exactly 4 away is missed.
        const float distance = glm::length(Vector3{spine.x, 0, spine.z} - centerPoint);
        if (distance < hitData.ExplosionRadius) person->OnHit(hitData, centerPoint);
    }
}

// Props are reached only within half the radius that reaches characters; the push itself
// falls off over the full radius.
void FieldController::HitProps(const WeaponData& hitData, const Vector3& centerPoint) {
    for (const auto& handle : _props) {
        GameObject* prop = handle.Get();
        if (!prop) continue;
        Rigidbody* body = prop->GetComponent<Rigidbody>();
        if (!body) continue;
        // Unlike for characters, the prop's own height counts. With a radius of 5, a prop 2.4 away
        // is pushed and one 2.5 away is not.
        const float distance = glm::length(prop->transform().Position() - centerPoint);
        if (distance < 0.5f * hitData.ExplosionRadius)
            body->AddExplosionForce(hitData.ExplosionForce, centerPoint, hitData.ExplosionRadius,
                                    hitData.ExplosionUpward);
    }
}

void FieldController::OnCharOutOfField(CharController* person) {
    if (std::find(_outOfFieldChars.begin(), _outOfFieldChars.end(), person) != _outOfFieldChars.end()) return;
    _outOfFieldChars.emplace_back(person);
    // Runs as a listener of this very event, so the removal happens while it is being raised.
    person->CharOutOfField.Unsubscribe(this, &FieldController::OnCharOutOfField);
    // The character is already recorded, so a late lookup shows a count that includes it.
    if (!_inGamePanel) LookUpInGamePanel();
    if (InGamePanel* panel = _inGamePanel.Get()) {
        panel->OnMoneyEarned(person->CharSpine ? person->CharSpine->Position()
                                               : person->transform().Position());
        panel->UpdateKillCount(static_cast<int>(_outOfFieldChars.size()));
    }
    // With three characters tracked, the third departure makes the sizes equal and raises the
    // event; a repeated report returns early above and cannot raise it again.
    if (_chars.size() == _outOfFieldChars.size() && AllCharsOutOfField.HasListeners())
        AllCharsOutOfField.Raise();
}
