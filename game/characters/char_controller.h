// A character on the field: a hit turns it into a ragdoll pushed by the blast; a ragdoll that
// comes to rest inside the field stands up where it lies; a spine that leaves the field puts it
// out for good (reported once, dead material, limp body, grey trail).
#pragma once

#include <vector>

#include "game/field/field_shape.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/effects.h"
#include "toolkit/utils/kes_log.h"

class CharSpineBehaviour;
class RagdollController;
class Transform;
struct WeaponData;

struct CharControllerDefinition {
    Transform* charSpine = nullptr;  // a ragdoll bone with a rigid body
    TrailRenderer* trail = nullptr;
    Renderer* renderer = nullptr;  // the body renderer
    MaterialPtr deadMat{};
};

class CharController final : public Behaviour {
public:
    using Definition = CharControllerDefinition;
    explicit CharController(const Definition& d = {});

    static constexpr float kArmRestSeconds = 0.5f;  // real seconds from a hit to rest watching
    static constexpr Color kOutTrailColor{0.5f, 0.5f, 0.5f, 1};

    // Once, when the spine has left the field.
    Event<CharController*> CharOutOfField;
    // The field test and every distance use its position.
    ObjectPtr<Transform> CharSpine;

    void SetFieldRadius(FieldShape shape, float radius, const std::vector<ObjectPtr<Transform>>* nGonCorners);
    // A weapon hit within reach.
    void OnHit(const WeaponData& data, const Vector3& centerPoint);

    CharSpineBehaviour* SpineBehaviour() const;
    RagdollController* Ragdoll() const;
    TrailRenderer* Trail() const { return _trail.Get(); }
    Renderer* BodyRenderer() const { return _renderer.Get(); }
    const Vector3& StartPosition() const { return _startPos; }

protected:
    void Awake() override;
    void OnDisable() override;

private:
    KesLog _log{"CharController", DebugLevels::Info};
    ObjectPtr<RagdollController> _ragDollController;
    ObjectPtr<TrailRenderer> _trail;
    ObjectPtr<Renderer> _renderer;
    MaterialPtr _deadMat;
    std::vector<MaterialPtr> _deadMaterials;  // made ready at creation, handed over when out
    Vector3 _startPos{0, 0, 0};
    ObjectPtr<CharSpineBehaviour> _charSpineBehaviour;

    void OnSpineOutOfField();
    void OnFallStopped();
    void SetTrailShown(bool shown);
    void MoveToKnockedOutLayer();
    // Out of play, the ragdoll is frozen once it comes to rest (and again after each later hit).
    Routine FreezeOnceAtRest();
    Coroutine _freezing;
    bool _out = false;
};
