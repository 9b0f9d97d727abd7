// Visual effects the renderer draws: materials, renderers with material arrays, the global
// sky material, particle systems and trail renderers. Simulation is here; drawing is not.
#pragma once

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/mesh.h"

// A material is at least a colour; named colours carry the rest (a sky's top and bottom).
struct Material {
    std::string name;
    Color color = Color::White();
    std::map<std::string, Color, std::less<>> colors;
    // Draw order: lower first; from 2500 on the material is see-through (blended, drawn after
    // the solid ones).
    int renderQueue = 2000;

    Color GetColor(std::string_view property) const;
    void SetColor(std::string_view property, const Color& c) { colors[std::string(property)] = c; }
};
using MaterialPtr = std::shared_ptr<Material>;

class RenderSettings {
public:
    static const MaterialPtr& Skybox() { return s_skybox; }
    static void SetSkybox(MaterialPtr material) { s_skybox = std::move(material); }
    // Light every surface gets whatever way it faces.
    static Color AmbientLight() { return s_ambient; }
    static void SetAmbientLight(Color c) { s_ambient = c; }

private:
    static inline MaterialPtr s_skybox;
    static inline Color s_ambient{0.45f, 0.45f, 0.5f, 1};
};

// A mesh drawn at another object (a bone) with one of the renderer's material slots, so a figure
// made of separate bones is drawn, and recoloured, by one renderer as a skinned mesh would be.
struct RendererPart {
    ObjectPtr<Transform> bone;
    MeshPtr mesh{};  // null: the bone's collider shape
    int materialSlot = 0;
};

struct RendererDefinition {
    std::vector<MaterialPtr> materials{};
    std::vector<RendererPart> parts{};
};

class Renderer : public Behaviour {
public:
    using Definition = RendererDefinition;
    explicit Renderer(const Definition& d = {}) : _materials(d.materials), _parts(d.parts) {}
    const std::vector<MaterialPtr>& Materials() const { return _materials; }
    void SetMaterials(std::vector<MaterialPtr> materials) { _materials = std::move(materials); }
    // The first slot.
    MaterialPtr Material() const { return _materials.empty() ? nullptr : _materials.front(); }
    void SetMaterial(MaterialPtr material);
    // Drawn besides the renderer's own mesh; a part whose bone is gone or inactive is skipped.
    const std::vector<RendererPart>& Parts() const { return _parts; }
    void SetParts(std::vector<RendererPart> parts) { _parts = std::move(parts); }

private:
    std::vector<MaterialPtr> _materials;
    std::vector<RendererPart> _parts;
};

struct ParticleBurst {
    float time = 0;  // seconds into the cycle
    int count = 10;
};

struct ParticleSystemDefinition {
    float duration = 5.0f;  // one emission cycle
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor = Color::White();
    Color endColor = Color::White();  // colour over life ends here
    float endSizeFactor = 1.0f;       // size over life ends at startSize times this
    float gravityModifier = 0.0f;
    float rateOverTime = 10.0f;  // particles per second
    std::vector<ParticleBurst> bursts{};
    float spreadAngle = 25.0f;  // degrees around the object's up
    int maxParticles = 1000;
    uint32_t seed = 1;
};

struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0, lifetime = 1;
    Color color;
    float size = 1;
};

// Particles live in world space; the system advances in its per-frame step on scaled time.
class ParticleSystem final : public Behaviour {
public:
    using Definition = ParticleSystemDefinition;
    explicit ParticleSystem(const Definition& d = {});

    // With `withChildren`, particle systems below this one do the same.
    void Play(bool withChildren = true);
    // Stops emitting; living particles fade out on their own unless cleared.
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    void Emit(int count);

    bool IsPlaying() const { return _playing; }
    bool IsEmitting() const { return _playing && (_definition.loop || _cycleTime < _definition.duration); }
    // Playing, or with particles still alive.
    bool IsAlive() const { return IsEmitting() || !_particles.empty(); }
    size_t ParticleCount() const { return _particles.size(); }
    const std::vector<Particle>& Particles() const { return _particles; }
    const Definition& Settings() const { return _definition; }

    void Simulate(float seconds);

protected:
    void Start() override;
    void Update() override;

private:
    Definition _definition;
    std::vector<Particle> _particles;
    std::mt19937 _random;
    bool _playing = false;
    float _cycleTime = 0;
    float _emitDebt = 0;
    size_t _nextBurst = 0;

    template <typename F>
    void ForTree(bool withChildren, F&& f);
    void Spawn();
};

struct TrailRendererDefinition {
    float time = 0.5f;  // seconds a point lives
    Color startColor = Color::White();
    Color endColor = Color::White().WithAlpha(0);
    float startWidth = 0.2f;
    float endWidth = 0.0f;
    float minVertexDistance = 0.1f;
};

// The path its object leaves behind: points newer than `Time()`; the head takes the start
// colour and the tail the end colour.
class TrailRenderer final : public Behaviour {
public:
    using Definition = TrailRendererDefinition;
    // Room for a fast trail's points up front, so drawing one allocates nothing mid-game.
    explicit TrailRenderer(const Definition& d = {}) : _d(d) { _points.reserve(64); }

    const Color& StartColor() const { return _d.startColor; }
    void SetStartColor(const Color& c) { _d.startColor = c; }
    const Color& EndColor() const { return _d.endColor; }
    void SetEndColor(const Color& c) { _d.endColor = c; }
    float Time() const { return _d.time; }
    void SetTime(float seconds) { _d.time = seconds; }

    struct Point {
        Vector3 position;
        double born;
    };
    const std::vector<Point>& Points() const { return _points; }
    // Colour and width at a place along the trail: 0 at the head, 1 at the tail.
    Color ColorAt(float along) const;
    float WidthAt(float along) const;
    void Clear() { _points.clear(); }

protected:
    void LateUpdate() override;
    void OnEnable() override { Clear(); }

private:
    Definition _d;
    std::vector<Point> _points;  // oldest first
};
