// Visual effects the renderer draws: materials, renderers with material arrays, the global
// sky material, particle systems and trail renderers. Simulation is here; drawing is not.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/animation/animation_curve.h"
#include "platform/core/component.h"
#include "platform/core/instances.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/mesh.h"

class Collider;
class MeshFilter;
struct Sprite;

// A material is at least a colour; named colours carry the rest (a sky's top and bottom).
struct Material {
    std::string name;
    Color color = Color::White();
    std::map<std::string, Color, std::less<>> colors;
    // Draw order: lower first; from 2500 on the material is see-through (blended, drawn after
    // the solid ones).
    int renderQueue = 2000;
    // A light from behind along the silhouette, so standing figures read against the ground; 0..1,
    // on meshes that cast shadows.
    float rimStrength = 0.35f;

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
    // Into the main light's shadow map; flat meshes (grounds, pads) never cast.
    bool castShadows = true;
};

// Draws its object's mesh: the MeshFilter's, or else the collider's shape.
class Renderer : public Behaviour {
public:
    using Definition = RendererDefinition;
    explicit Renderer(const Definition& d = {});
    ~Renderer() override;

    const std::vector<MaterialPtr>& Materials() const { return _materials; }
    void SetMaterials(std::vector<MaterialPtr> materials);
    // The first slot.
    const MaterialPtr& Material() const;
    void SetMaterial(MaterialPtr material);
    bool CastShadows() const { return _castShadows; }
    void SetCastShadows(bool on);
    // Drawn besides the renderer's own mesh; a part whose bone is gone or inactive is skipped.
    const std::vector<RendererPart>& Parts() const { return _parts; }
    void SetParts(std::vector<RendererPart> parts);

    // The mesh drawn for the renderer's own object, or null. The look-up is kept while the
    // object's components and the collider's shape stay as they are, so drawing a crowd casts
    // nothing per frame.
    const MeshPtr& DrawnMesh() const;
    // The same for a part at its bone (which must be alive): its own mesh or the bone's shape.
    const MeshPtr& PartMesh(size_t part) const;
    // The material of a part's slot, or null.
    const MaterialPtr& PartMaterial(size_t part) const;

    // Grows whenever a renderer's materials, parts or shadow casting change, or a mesh filter's
    // mesh: with the engine's structure version, what tells gathering its draws still stand.
    static uint64_t DrawSetVersion() { return s_drawSetVersion; }
    static void DrawSetChanged() { ++s_drawSetVersion; }

private:
    static inline uint64_t s_drawSetVersion = 0;
    std::vector<MaterialPtr> _materials;
    std::vector<RendererPart> _parts;
    bool _castShadows = true;
    struct MeshSource {
        size_t components = static_cast<size_t>(-1);  // the object's component count when looked up
        ObjectPtr<MeshFilter> filter;
        ObjectPtr<Collider> collider;
        std::array<float, 8> shape{};  // the collider's kind, size and centre behind `mesh`
        MeshPtr mesh;
    };
    mutable MeshSource _source;
    mutable std::vector<MeshSource> _partSources;  // one per part
    static const MeshPtr& Resolve(MeshSource& source, const GameObject& object);
};

struct ParticleBurst {
    float time = 0;  // seconds into the cycle
    int count = 10;
};

// Colours along 0..1 (a particle's life), linear between keys, held before the first and after
// the last.
struct GradientKey {
    float time = 0;
    Color color = Color::White();
};
struct Gradient {
    std::vector<GradientKey> keys;  // by time
    Color Evaluate(float t) const;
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
    // Over a particle's life (0..1), replacing the two above when set: its colour, multiplied
    // by startColor, and its size as a factor of startSize.
    Gradient colorOverLifetime{};
    AnimationCurve sizeOverLifetime{};
    // Each particle starts turned at random up to this (degrees) and spins at angularSpeed
    // (degrees a second, either way at random): confetti.
    float startRotationRange = 0.0f;
    float angularSpeed = 0.0f;
    // The picture each particle shows; none draws a soft round dot.
    std::shared_ptr<const Sprite> sprite{};
    bool additive = false;  // adds light (sparks, glows) instead of covering
    // Each particle is drawn this share of its size nearer the camera, so a big glow or a ring
    // lying on the ground is not cut in half by it.
    float cameraPull = 0.0f;
    float gravityModifier = 0.0f;
    // Per second: the speed falls to a third (1/e) in 1/drag seconds; 0 keeps it.
    float drag = 0.0f;
    // Shares (0..1) by which a particle's start speed and size fall short, at random: 0 makes
    // every particle alike.
    float speedSpread = 0.0f;
    float sizeSpread = 0.0f;
    float rateOverTime = 10.0f;  // particles per second
    std::vector<ParticleBurst> bursts{};
    // Degrees from the object's up a particle leaves at, between the two; both 90 makes a flat
    // ring.
    float spreadAngle = 25.0f;
    float minSpreadAngle = 0.0f;
    int maxParticles = 1000;
    uint32_t seed = 1;
};

struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0, lifetime = 1;
    Color color;
    float size = 1;
    float rotation = 0, spin = 0;  // degrees, degrees a second
    float sizeFactor = 1;          // its own share of the start size
};

// Particles live in world space; the system advances in its per-frame step on scaled time.
class ParticleSystem final : public Behaviour {
public:
    using Definition = ParticleSystemDefinition;
    explicit ParticleSystem(const Definition& d = {});
    ~ParticleSystem() override;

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
    void Age(Particle& p) const;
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
    explicit TrailRenderer(const Definition& d = {}) : _d(d) {
        _points.reserve(64);
        Instances<TrailRenderer>::Add(this);
    }
    ~TrailRenderer() override { Instances<TrailRenderer>::Remove(this); }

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
