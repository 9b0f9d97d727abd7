/*
 * Counts the characters still in the field once a frame and, while there are between one and
 * lastFew of them, shows an arrow and a ring at each one's spine. LateUpdate drives it: it counts
 * first, has MarkerFor make the missing markers, then lets Place show, move or hide the entries of
 * _markers. Entries are hidden and kept, not removed, so a character gets its objects once. The
 * arrow's active flag is also what Marked reads.
 */
#include "game/field/survivor_markers.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "game/characters/char_controller.h"
#include "game/characters/char_spine_behaviour.h"
#include "game/field/field_controller.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/render/effects.h"
#include "platform/render/mesh.h"

namespace {

constexpr float kRingHeight = 0.03f;  // over the field's floor
constexpr float kRingRadius = 0.9f;

// Place reads CharSpine without a check of its own, so the test for it here keeps a character
// without a spine object from being marked.
bool StillIn(const CharController& person) {
    const CharSpineBehaviour* spine = person.SpineBehaviour();
    return spine && spine->IsInField() && person.CharSpine;
}

MaterialPtr Paint(const char* name, Color color, int renderQueue, float rim) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = color;
    m->renderQueue = renderQueue;
    m->rimStrength = rim;
    return m;
}

}  // namespace

SurvivorMarkers::SurvivorMarkers(const Definition& d) : _d(d), _field(d.field) {}

std::vector<CharController*> SurvivorMarkers::Marked() const {
    std::vector<CharController*> marked;
    for (const Marker& m : _markers)
        if (m.person && m.arrow && m.arrow->ActiveSelf()) marked.push_back(m.person.Get());
    return marked;
}

void SurvivorMarkers::LateUpdate() {
    FieldController* field = _field.Get();
    if (!field) return;
    int standing = 0;
    for (const auto& person : field->Chars())
        if (person && StillIn(*person)) ++standing;
    // The count has to be complete before a marker is made. With lastFew at 3, four standing
    // characters mark none, three mark all three, and an empty field marks none.
    const bool marking = standing > 0 && standing <= _d.lastFew;
    if (marking)
        for (const auto& person : field->Chars())
            if (person && StillIn(*person)) MarkerFor(*person);
    for (Marker& m : _markers) Place(m, marking && m.person && StillIn(*m.person));
}

SurvivorMarkers::Marker& SurvivorMarkers::MarkerFor(CharController& person) {
    for (Marker& m : _markers)
        if (m.person.Get() == &person) return m;
    // A downward arrow: a cone on its head over a short shaft.
    GameObject& arrow = GameObject::Create("SurvivorArrow", &transform());
    const MaterialPtr bright = Paint("SurvivorArrow", _d.color, 2000, 0.8f);
    GameObject& head = GameObject::Create("Head", &arrow.transform());
    head.transform().SetLocalEulerAngles({180, 0, 0});
    head.AddComponent<MeshFilter>({.mesh = Meshes::Cone(0.55f, 0.7f)});
    head.AddComponent<Renderer>({.materials = {bright}, .castShadows = false});
    GameObject& shaft = GameObject::Create("Shaft", &arrow.transform());
    shaft.transform().SetLocalPosition({0, 0.62f, 0});
    shaft.AddComponent<MeshFilter>({.mesh = Meshes::Cylinder(0.22f, 0.6f, 16)});
    shaft.AddComponent<Renderer>({.materials = {bright}, .castShadows = false});

    GameObject& ring = GameObject::Create("SurvivorRing", &transform());
    ring.AddComponent<MeshFilter>({.mesh = Meshes::Disc(kRingRadius, 40)});
    ring.AddComponent<Renderer>(
        {.materials = {Paint("SurvivorRing", _d.color.WithAlpha(0.55f), 3000, 0)}, .castShadows = false});
    // Growing the vector can move its entries, so a reference returned here holds only until the
    // next marker is added.
    _markers.push_back({person, arrow, ring});
    return _markers.back();
}

void SurvivorMarkers::Place(Marker& m, bool shown) const {
    for (GameObject* part : {m.arrow.Get(), m.ring.Get()})
        if (part && part->ActiveSelf() != shown) part->SetActive(shown);
    if (!shown) return;
    const Vector3 spine = m.person->CharSpine->Position();
    // One phase drives both motions: at 1.6 Hz the arrow swings between 1.27 and 1.63 m over the
    // spine, and the ring, at twice the phase, scales between 0.88 and 1.12.
    const float phase =
        2 * std::numbers::pi_v<float> * kBobHertz * static_cast<float>(Time::TimeSinceStart());
    m.arrow->transform().SetPosition(
        {spine.x, spine.y + kArrowHeight + kBobMetres * std::sin(phase), spine.z});
    const float pulse = 1.0f + 0.12f * std::sin(phase * 2);
    m.ring->transform().SetPosition({spine.x, kRingHeight, spine.z});
    m.ring->transform().SetLocalScale({pulse, 1, pulse});
}
