/*
 * Works out what renderers draw and moves particles and trails forward in time; the drawing itself
 * happens elsewhere. Renderers find a mesh through Resolve, which remembers its look-up per
 * source, and their setters bump a shared version counter so that gathered draws can be seen as
 * stale. A particle system runs from Play through Simulate, which ages the living particles first
 * and then emits new ones through Spawn; both share Age for colour and size. Trails add and expire
 * points once per LateUpdate.
 */
#include "platform/render/effects.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"

namespace {
// Does not clamp t; the callers here keep it within 0..1.
Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A collider's kind, size and centre: colliders alike share one mesh.
std::array<float, 8> ShapeOf(const Collider& collider) {
    // Slots 0 to 2 hold the centre, 3 the kind and the rest the dimensions that kind has. Unused
    // slots stay zero so that equal shapes compare equal as map keys, and a kind left at 0 means
    // no mesh can be made.
    std::array<float, 8> key{};
    const Vector3 c = collider.Center();
    key[0] = c.x, key[1] = c.y, key[2] = c.z;
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider))
        key[3] = 1, key[4] = box->Size().x, key[5] = box->Size().y, key[6] = box->Size().z;
    else if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider))
        key[3] = 2, key[4] = sphere->Radius();
    else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider))
        key[3] = 3, key[4] = capsule->Radius(), key[5] = capsule->Height(),
        key[6] = static_cast<float>(capsule->Direction());
    else if (dynamic_cast<const PlaneCollider*>(&collider))
        key[3] = 4;
    return key;
}

// The shape again, reading the kind found before without a cast.
std::array<float, 8> ShapeAgain(const Collider& collider, const std::array<float, 8>& before) {
    // The static casts below are valid only if `before` came from ShapeOf on this same collider,
    // since its kind is trusted unchecked. Resolve keeps to this by storing the shape beside the
    // collider and looking both up together.
    std::array<float, 8> key{};
    const Vector3 c = collider.Center();
    key[0] = c.x, key[1] = c.y, key[2] = c.z, key[3] = before[3];
    switch (static_cast<int>(before[3])) {
        case 1: {
            const Vector3 size = static_cast<const BoxCollider&>(collider).Size();
            key[4] = size.x, key[5] = size.y, key[6] = size.z;
            break;
        }
        case 2:
            key[4] = static_cast<const SphereCollider&>(collider).Radius();
            break;
        case 3: {
            const auto& capsule = static_cast<const CapsuleCollider&>(collider);
            key[4] = capsule.Radius(), key[5] = capsule.Height(),
            key[6] = static_cast<float>(capsule.Direction());
            break;
        }
        default:
            break;
    }
    return key;
}

MeshPtr SharedColliderMesh(const Collider& collider, const std::array<float, 8>& shape) {
    // Held for the whole run and keyed by shape, so renderers whose colliders match get the same
    // mesh object.
    static std::map<std::array<float, 8>, MeshPtr> cache;
    if (shape[3] == 0) return nullptr;
    auto& slot = cache[shape];
    if (!slot) slot = Meshes::FromCollider(collider);
    return slot;
}
}  // namespace

Color Gradient::Evaluate(float t) const {
    if (keys.empty()) return Color::White();
    // Relies on keys sorted by time. With keys at 0.2 and 0.6, t = 0.3 lies a quarter of the way
    // and mixes the two colours 75 to 25. Two keys at one time make a hard step: the earlier
    // colour holds up to that time, and the later one starts just past it.
    if (t <= keys.front().time) return keys.front().color;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            return Lerp(keys[i - 1].color, keys[i].color, span > 0 ? (t - keys[i - 1].time) / span : 1.0f);
        }
    return keys.back().color;
}

Color Material::GetColor(std::string_view property) const {
    if (auto it = colors.find(property); it != colors.end()) return it->second;
    return color;
}

Renderer::Renderer(const Definition& d)
    : _materials(d.materials), _parts(d.parts), _castShadows(d.castShadows) {
    Instances<Renderer>::Add(this);
}

Renderer::~Renderer() { Instances<Renderer>::Remove(this); }

const MaterialPtr& Renderer::Material() const {
    // The function returns a reference, so the empty case needs a null pointer that outlives the
    // call.
    static const MaterialPtr none;
    return _materials.empty() ? none : _materials.front();
}

const MeshPtr& Renderer::Resolve(MeshSource& s, const GameObject& object) {
    // A changed component count, or a handle that was set but whose component is gone, forces a
    // new look-up. The count starts at the largest size_t, which makes the first call look up too.
    // A handle that was never set does not count as lost, so an object with neither filter nor
    // collider is not searched again on each call.
    const size_t components = object.Components().size();
    const bool lost = (s.filter.LifeBlock() && !s.filter) || (s.collider.LifeBlock() && !s.collider);
    if (components != s.components || lost) {
        s = MeshSource{};
        s.components = components;
        s.filter = object.GetComponent<MeshFilter>();
        // The collider is sought only without a filter, so a filter wins even while its mesh is
        // null.
        if (!s.filter) s.collider = object.GetComponent<Collider>();
        if (s.collider) s.shape = ShapeOf(*s.collider);
        s.mesh = s.collider ? SharedColliderMesh(*s.collider, s.shape) : nullptr;
    }
    if (MeshFilter* filter = s.filter.Get()) return filter->GetMesh();
    if (const Collider* collider = s.collider.Get()) {
        // Colliders can be resized in place without the component count changing, so the shape is
        // compared on each call and the shared mesh fetched only when it differs.
        const std::array<float, 8> shape = ShapeAgain(*collider, s.shape);
        if (shape != s.shape) {
            s.shape = shape;
            s.mesh = SharedColliderMesh(*collider, shape);
        }
    }
    return s.mesh;
}

void MeshFilter::SetMesh(MeshPtr mesh) {
    _mesh = std::move(mesh);
    Renderer::DrawSetChanged();
}

const MeshPtr& Renderer::DrawnMesh() const { return Resolve(_source, gameObject()); }

const MeshPtr& Renderer::PartMesh(size_t part) const {
    const RendererPart& p = _parts[part];
    if (p.mesh) return p.mesh;
    // Sized on first need, because parts that carry their own mesh need no source.
    if (_partSources.size() != _parts.size()) _partSources.resize(_parts.size());
    return Resolve(_partSources[part], p.bone->gameObject());
}

const MaterialPtr& Renderer::PartMaterial(size_t part) const {
    static const MaterialPtr none;
    // A negative slot falls back to the first material; one past the end gives null.
    const auto slot = static_cast<size_t>(std::max(0, _parts[part].materialSlot));
    return slot < _materials.size() ? _materials[slot] : none;
}

void Renderer::SetParts(std::vector<RendererPart> parts) {
    _parts = std::move(parts);
    // Sources match parts by index, so old entries would describe the bones of the previous parts.
    _partSources.clear();
    DrawSetChanged();
}

void Renderer::SetMaterials(std::vector<MaterialPtr> materials) {
    _materials = std::move(materials);
    DrawSetChanged();
}

void Renderer::SetCastShadows(bool on) {
    _castShadows = on;
    DrawSetChanged();
}

void Renderer::SetMaterial(MaterialPtr material) {
    if (_materials.empty())
        _materials.push_back(std::move(material));
    else
        _materials.front() = std::move(material);
    DrawSetChanged();
}

// ---- Particles ------------------------------------------------------------------------------

ParticleSystem::~ParticleSystem() { Instances<ParticleSystem>::Remove(this); }

ParticleSystem::ParticleSystem(const Definition& d) : _definition(d), _random(d.seed) {
    Instances<ParticleSystem>::Add(this);
    // Evaluate walks the keys in time order and Simulate steps through the bursts with a single
    // index, so both are sorted once here, in the system's own copy of the definition.
    std::sort(_definition.colorOverLifetime.keys.begin(), _definition.colorOverLifetime.keys.end(),
              [](const GradientKey& a, const GradientKey& b) { return a.time < b.time; });
    // Spawn never goes past this count, so adding particles does not reallocate later. The clamp
    // keeps a negative maximum from turning into a huge size.
    _particles.reserve(static_cast<size_t>(std::max(0, d.maxParticles)));
    std::sort(_definition.bursts.begin(), _definition.bursts.end(),
              [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
}

void ParticleSystem::Start() {
    // Without children, so each system below decides by its own playOnAwake.
    if (_definition.playOnAwake) Play(false);
}

template <typename F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    // This system gets no separate call here, so the search has to return it along with those
    // below.
    for (ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) {
        // A system already playing carries on undisturbed. A one-shot past its duration still
        // counts as playing, so it needs Stop before Play starts it over.
        if (ps._playing) return;
        ps._playing = true;
        ps._cycleTime = 0;
        ps._emitDebt = 0;
        ps._nextBurst = 0;
    });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForTree(withChildren, [clear](ParticleSystem& ps) {
        ps._playing = false;
        if (clear) ps._particles.clear();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) { ps._particles.clear(); });
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Spawn() {
    // At the limit the request is dropped, not queued.
    if (_particles.size() >= static_cast<size_t>(std::max(0, _definition.maxParticles))) return;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Picks an angle from the local up axis, then a turn around it. With limits of 0 and 25
    // degrees, a draw of 0.5 tilts the particle 12.5 degrees. A minimum above the maximum is
    // lowered to it, which gives one fixed angle.
    const float least = std::min(_definition.minSpreadAngle, _definition.spreadAngle);
    const float spread = glm::radians(least + (_definition.spreadAngle - least) * unit(_random));
    const float around = glm::two_pi<float>() * unit(_random);
    const Vector3 local{std::sin(spread) * std::cos(around), std::cos(spread),
                        std::sin(spread) * std::sin(around)};
    Particle p;
    p.position = transform().Position();
    p.velocity = transform().Rotation() * local * _definition.startSpeed;
    // Age divides by the lifetime, so it must stay above zero.
    p.lifetime = std::max(1e-4f, _definition.startLifetime);
    // Spinning draws from the generator only when asked, so plain systems emit as before.
    if (_definition.startRotationRange != 0) p.rotation = _definition.startRotationRange * unit(_random);
    if (_definition.angularSpeed != 0)
        p.spin = _definition.angularSpeed * (unit(_random) < 0.5f ? -1.0f : 1.0f);
    // A spread of 0.4 scales the speed by a factor between 0.6 and 1; size works the same way.
    if (_definition.speedSpread != 0) p.velocity *= 1 - _definition.speedSpread * unit(_random);
    if (_definition.sizeSpread != 0) p.sizeFactor = 1 - _definition.sizeSpread * unit(_random);
    // Has to follow the choice of sizeFactor, which it reads, and gives the particle its look
    // before the first step.
    Age(p);
    _particles.push_back(p);
}

// Colour and size at the particle's age.
void ParticleSystem::Age(Particle& p) const {
    const Definition& d = _definition;
    const float life = std::min(1.0f, p.age / p.lifetime);
    p.color = d.colorOverLifetime.keys.empty() ? Lerp(d.startColor, d.endColor, life)
                                               : Multiply(d.startColor, d.colorOverLifetime.Evaluate(life));
    // Without a curve, an endSizeFactor of 0.5 gives a factor of 0.75 at half life, so a startSize
    // of 2 becomes 1.5 before the particle's own share.
    const float factor = d.sizeOverLifetime.Length() > 0 ? d.sizeOverLifetime.Evaluate(life)
                                                         : 1.0f + (d.endSizeFactor - 1.0f) * life;
    p.size = d.startSize * factor * p.sizeFactor;
}

void ParticleSystem::Update() { Simulate(::Time::DeltaTime()); }

void ParticleSystem::Simulate(float seconds) {
    const Vector3 gravity = Vector3{0, -9.81f, 0} * _definition.gravityModifier;
    // Exponential decay makes the drag alone independent of step length: two half steps keep the
    // same share as one whole step. Drag 2 over 0.5 seconds keeps about 0.37.
    const float kept = _definition.drag > 0 ? std::exp(-_definition.drag * seconds) : 1.0f;
    for (Particle& p : _particles) {
        p.age += seconds;
        p.velocity = p.velocity * kept + gravity * seconds;
        p.position += p.velocity * seconds;
        p.rotation += p.spin * seconds;
        Age(p);
    }
    // Comes before emission, so the dead free room under maxParticles and new particles are not
    // aged in the step that makes them. It also comes before the early return, so particles still
    // fade after Stop.
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!IsEmitting()) return;
    const float cycleEnd = _cycleTime + seconds;
    while (_nextBurst < _definition.bursts.size() && _definition.bursts[_nextBurst].time <= cycleEnd) {
        // Bursts timed after the cycle's end are stepped over without firing.
        if (_definition.bursts[_nextBurst].time <= _definition.duration)
            Emit(_definition.bursts[_nextBurst].count);
        ++_nextBurst;
    }
    // Only the part of the step inside the cycle emits: with a duration of 5, a step from 4.99 to
    // 5.01 counts 0.01 seconds.
    const float emitting = std::max(0.0f, std::min(cycleEnd, _definition.duration) - _cycleTime);
    // Carries fractions of a particle between steps. At 10 per second and steps of 0.016, each
    // adds 0.16; the seventh reaches 1.12, spawns one and keeps 0.12.
    _emitDebt += emitting * _definition.rateOverTime;
    const int due = static_cast<int>(_emitDebt);
    _emitDebt -= static_cast<float>(due);
    Emit(due);
    _cycleTime = cycleEnd;
    // Wrapping keeps the overshoot, so 5.01 in a cycle of 5 becomes 0.01, and the bursts are armed
    // again. A duration of zero is left out because fmod by zero gives NaN.
    if (_definition.loop && _cycleTime >= _definition.duration && _definition.duration > 0) {
        _cycleTime = std::fmod(_cycleTime, _definition.duration);
        _nextBurst = 0;
    }
}

// ---- Trails ---------------------------------------------------------------------------------

Color TrailRenderer::ColorAt(float along) const {
    return Lerp(_d.startColor, _d.endColor, std::clamp(along, 0.0f, 1.0f));
}

float TrailRenderer::WidthAt(float along) const {
    const float t = std::clamp(along, 0.0f, 1.0f);
    return _d.startWidth + (_d.endWidth - _d.startWidth) * t;
}

void TrailRenderer::LateUpdate() {
    const double now = ::Time::TimeSinceStart();
    // Expiry runs first, so when an object at rest loses its last point, the list is empty and a
    // new one is placed in the same call.
    std::erase_if(_points, [&](const Point& p) { return now - p.born >= _d.time; });
    const Vector3 here = transform().Position();
    // Distance is measured from the newest point, not from last frame's position, so slow movement
    // adds up until it reaches the minimum.
    if (_points.empty() || glm::length(here - _points.back().position) >= _d.minVertexDistance)
        _points.push_back({here, now});
}
