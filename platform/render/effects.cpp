#include "platform/render/effects.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/time.h"

namespace {
Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

Color Material::GetColor(std::string_view property) const {
    if (auto it = colors.find(property); it != colors.end()) return it->second;
    return color;
}

void Renderer::SetMaterial(MaterialPtr material) {
    if (_materials.empty())
        _materials.push_back(std::move(material));
    else
        _materials.front() = std::move(material);
}

// ---- Particles ------------------------------------------------------------------------------

ParticleSystem::ParticleSystem(const Definition& d) : _definition(d), _random(d.seed) {
    _particles.reserve(static_cast<size_t>(std::max(0, d.maxParticles)));
    std::sort(_definition.bursts.begin(), _definition.bursts.end(),
              [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
}

void ParticleSystem::Start() {
    if (_definition.playOnAwake) Play(false);
}

template <typename F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    for (ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) {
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
    if (_particles.size() >= static_cast<size_t>(std::max(0, _definition.maxParticles))) return;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float spread = glm::radians(_definition.spreadAngle) * unit(_random);
    const float around = glm::two_pi<float>() * unit(_random);
    const Vector3 local{std::sin(spread) * std::cos(around), std::cos(spread),
                        std::sin(spread) * std::sin(around)};
    Particle p;
    p.position = transform().Position();
    p.velocity = transform().Rotation() * local * _definition.startSpeed;
    p.lifetime = std::max(1e-4f, _definition.startLifetime);
    p.color = _definition.startColor;
    p.size = _definition.startSize;
    _particles.push_back(p);
}

void ParticleSystem::Update() { Simulate(::Time::DeltaTime()); }

void ParticleSystem::Simulate(float seconds) {
    const Vector3 gravity = Vector3{0, -9.81f, 0} * _definition.gravityModifier;
    for (Particle& p : _particles) {
        p.age += seconds;
        p.velocity += gravity * seconds;
        p.position += p.velocity * seconds;
        const float life = std::min(1.0f, p.age / p.lifetime);
        p.color = Lerp(_definition.startColor, _definition.endColor, life);
        p.size = _definition.startSize * (1.0f + (_definition.endSizeFactor - 1.0f) * life);
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!IsEmitting()) return;
    const float cycleEnd = _cycleTime + seconds;
    while (_nextBurst < _definition.bursts.size() && _definition.bursts[_nextBurst].time <= cycleEnd) {
        if (_definition.bursts[_nextBurst].time <= _definition.duration)
            Emit(_definition.bursts[_nextBurst].count);
        ++_nextBurst;
    }
    const float emitting = std::max(0.0f, std::min(cycleEnd, _definition.duration) - _cycleTime);
    _emitDebt += emitting * _definition.rateOverTime;
    const int due = static_cast<int>(_emitDebt);
    _emitDebt -= static_cast<float>(due);
    Emit(due);
    _cycleTime = cycleEnd;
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
    std::erase_if(_points, [&](const Point& p) { return now - p.born >= _d.time; });
    const Vector3 here = transform().Position();
    if (_points.empty() || glm::length(here - _points.back().position) >= _d.minVertexDistance)
        _points.push_back({here, now});
}
