// The playing field of a level: it hands its shape to every character found at start, deals
// each weapon hit to the characters and props within reach, counts the characters that leave
// the field, tells the in-game panel, and raises one event when the last one is out.
#pragma once

#include <vector>

#include "game/field/field_shape.h"
#include "game/screens/in_game_panel.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "toolkit/utils/kes_log.h"

class CharController;
class GameObject;
class Transform;
struct WeaponData;

struct FieldControllerDefinition {
    FieldShape fieldShape = FieldShape::Circle;
    float fieldRadius = 8.75f;              // radius (circle) or half side (square), world units
    std::vector<Transform*> nGonCorners{};  // convex polygon corners in order (NGon)
    std::vector<GameObject*> props{};       // loose props hits may push
};

class FieldController final : public Behaviour {
public:
    using FieldShape = ::FieldShape;
    using Definition = FieldControllerDefinition;
    explicit FieldController(const Definition& d = {});

    static constexpr float kPanelLookupDelay = 0.5f;  // real seconds after start

    // Once, when every character tracked since start is out; never for a field without any.
    Event<> AllCharsOutOfField;

    // A weapon exploded at `centerPoint`: characters first, then props.
    void OnWeaponHit(const WeaponData& hitData, const Vector3& centerPoint);

    FieldShape Shape() const { return _fieldShape; }
    float Radius() const { return _fieldRadius; }
    const std::vector<ObjectPtr<Transform>>& NGonCorners() const { return _nGonCorners; }
    const std::vector<ObjectPtr<CharController>>& Chars() const { return _chars; }
    const std::vector<ObjectPtr<CharController>>& OutOfFieldChars() const { return _outOfFieldChars; }
    InGamePanel* Panel() const { return _inGamePanel.Get(); }
    // Every character tracked since start is out; never for a field without any.
    bool Cleared() const { return !_chars.empty() && _outOfFieldChars.size() == _chars.size(); }

protected:
    void Start() override;
    void OnDisable() override;

private:
    KesLog _log{"FieldController", DebugLevels::Info};
    ObjectPtr<InGamePanel> _inGamePanel;
    FieldShape _fieldShape;
    float _fieldRadius;
    std::vector<ObjectPtr<Transform>> _nGonCorners;
    std::vector<ObjectPtr<CharController>> _chars;
    std::vector<ObjectPtr<GameObject>> _props;
    std::vector<ObjectPtr<CharController>> _outOfFieldChars;

    void HitPeople(const WeaponData& hitData, const Vector3& centerPoint);
    void HitProps(const WeaponData& hitData, const Vector3& centerPoint);
    void OnCharOutOfField(CharController* person);
    void LookUpInGamePanel();
};
