// Marks the last few characters still in the field: an arrow bobbing over each and a glowing ring
// under it, following the body as it flies, so the player finds the stragglers of a thinned-out
// crowd. Built with every level, beside its field controller.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class CharController;
class FieldController;
class GameObject;

struct SurvivorMarkersDefinition {
    FieldController* field = nullptr;
    int lastFew = 3;                     // marked once at most this many are still in the field
    Color color{1.0f, 0.22f, 0.36f, 1};  // a hot pink that no floor, shirt or coin wears
};

class SurvivorMarkers final : public Behaviour {
public:
    using Definition = SurvivorMarkersDefinition;
    explicit SurvivorMarkers(const Definition& d = {});

    static constexpr float kArrowHeight = 1.45f;  // metres over the spine
    static constexpr float kBobMetres = 0.18f;
    static constexpr float kBobHertz = 1.6f;

    // The characters marked in the last frame, in the field's order.
    std::vector<CharController*> Marked() const;

protected:
    void LateUpdate() override;

private:
    Definition _d;
    ObjectPtr<FieldController> _field;
    struct Marker {
        ObjectPtr<CharController> person;
        ObjectPtr<GameObject> arrow;
        ObjectPtr<GameObject> ring;
    };
    std::vector<Marker> _markers;  // made the first time a character is marked

    Marker& MarkerFor(CharController& person);
    void Place(Marker& marker, bool shown) const;
};
