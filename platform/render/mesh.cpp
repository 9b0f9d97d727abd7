/*
 * Builds meshes in code: basic solids, prisms from an outline and shapes matching colliders, and
 * works out a mesh's bounding box on demand. Flat faces go through AddFan, which gives each face
 * its own corners and so keeps edges hard; round sides go through AddRevolution, which shares
 * vertices between neighbouring quads for smooth shading. Triangle winding is not uniform, so the
 * stored normals alone tell which way a surface faces.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/physics/physics.h"

namespace {
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

void AddVertex(Mesh& m, const Vector3& p, const Vector3& n) {
    m.positions.push_back(p);
    m.normals.push_back(n);
}

// The corners go round the perimeter, and the quad is split along a-c.
void AddQuad(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A flat face: a fan over convex corners with one shared normal.
void AddFan(Mesh& m, const std::vector<Vector3>& corners, const Vector3& normal) {
    const auto first = static_cast<uint32_t>(m.positions.size());
    for (const Vector3& p : corners) AddVertex(m, p, normal);
    // Five corners give the triangles (0,1,2), (0,2,3) and (0,3,4); fewer than three give none.
    for (uint32_t i = 1; i + 1 < corners.size(); ++i)
        m.indices.insert(m.indices.end(), {first, first + i, first + i + 1});
}

// Rings of a surface of revolution about Y: each ring is (radius, y, normal radial part, normal y).
struct Ring {
    float radius, y, nr, ny;
};

// Each ring repeats its first vertex at the full turn, so the last quad needs no wrap-around
// index. Rings must be listed in order along the surface, since each is joined to the next.
void AddRevolution(Mesh& m, const std::vector<Ring>& rings, int segments) {
    const auto first = static_cast<uint32_t>(m.positions.size());
    for (const Ring& r : rings)
        for (int s = 0; s <= segments; ++s) {
            const float a = kTau * static_cast<float>(s) / static_cast<float>(segments);
            const float c = std::cos(a), sn = std::sin(a);
            AddVertex(m, {r.radius * c, r.y, r.radius * sn},
                      glm::normalize(Vector3{r.nr * c, r.ny, r.nr * sn}));
        }
    const auto stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t i = 0; i + 1 < rings.size(); ++i)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // With 12 segments a ring holds 13 vertices, so in an empty mesh ring 1, segment 2
            // gives a = 15 and, one ring on, b = 28.
            const uint32_t a = first + i * stride + s, b = a + stride;
            AddQuad(m, a, a + 1, b + 1, b);
        }
}

// Rings of a hemisphere of `radius` centred at `centerY`, from the pole to the equator.
void AddCapRings(std::vector<Ring>& rings, float radius, float centerY, bool top, int steps) {
    for (int i = 0; i <= steps; ++i) {
        // The upper cap runs from pole to equator and the lower one from equator to pole, so
        // adding top then bottom yields one continuous run of rings downwards.
        const float t = static_cast<float>(top ? i : steps - i) / static_cast<float>(steps);
        const float polar = t * std::numbers::pi_v<float> * 0.5f;  // 0 at the pole
        const float ny = std::cos(polar) * (top ? 1.0f : -1.0f);
        const float nr = std::sin(polar);
        rings.push_back({radius * nr, centerY + radius * ny, nr, ny});
    }
}

// Works on a copy, leaving the source as it was. Points turn about the origin before they move;
// normals only turn, which is enough because there is no scaling.
std::shared_ptr<Mesh> Transformed(MeshPtr source, const Quaternion& rotation, const Vector3& offset) {
    auto m = std::make_shared<Mesh>(*source);
    for (auto& p : m->positions) p = rotation * p + offset;
    for (auto& n : m->normals) n = rotation * n;
    return m;
}
}  // namespace

// Rescans the points unless the cache matches the current version, so whoever edits positions must
// change the version too. Version 0 is never served from the cache. The reference points into that
// cache, and a later rescan overwrites it.
const std::pair<Vector3, Vector3>& Mesh::Bounds() const {
    BoundsCache& cache = _boundsCache;
    if (cache.version == version && version != 0) return cache.bounds;
    // Starting from a real point keeps the origin out of the box of a mesh lying away from it; an
    // empty mesh gets a zero box at the origin.
    Vector3 lo = positions.empty() ? Vectors::Zero : positions.front(), hi = lo;
    for (const Vector3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    cache.bounds = {lo, hi};
    cache.version = version;
    return cache.bounds;
}

namespace Meshes {

MeshPtr Box(const Vector3& size) {
    auto m = std::make_shared<Mesh>();
    const Vector3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 n{0, 0, 0};
            n[axis] = sign;
            // The two other axes in cyclic order: for Y (1), u is Z (2) and v is X (0).
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::vector<Vector3> corners;
            for (auto [su, sv] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
                Vector3 p = n * h;
                p[u] = su * h[u];
                p[v] = sv * h[v];
                corners.push_back(p);
            }
            AddFan(*m, corners, n);
        }
    return m;
}

MeshPtr Sphere(float radius, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>();
    std::vector<Ring> rings;
    // A quarter circle gets a quarter of the segments, so 16 around give 4 steps from pole to
    // equator, and never fewer than 2.
    const int steps = std::max(2, segments / 4);
    AddCapRings(rings, radius, 0, true, steps);
    AddCapRings(rings, radius, 0, false, steps);
    AddRevolution(*m, rings, segments);
    return m;
}

MeshPtr Capsule(float radius, float height, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>();
    // The height includes both caps: height 2 with radius 0.5 puts the cap centres at 0.5 and
    // -0.5. A height below the diameter gives a plain sphere. The straight side is the band
    // AddRevolution makes between the two equator rings.
    const float half = std::max(0.0f, height * 0.5f - radius);
    std::vector<Ring> rings;
    const int steps = std::max(2, segments / 4);
    AddCapRings(rings, radius, half, true, steps);
    AddCapRings(rings, radius, -half, false, steps);
    AddRevolution(*m, rings, segments);
    return m;
}

MeshPtr Cylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>();
    const float h = height * 0.5f;
    // The side has its own rim vertices with level normals, apart from the caps' vertical ones,
    // which keeps the rim sharp.
    AddRevolution(*m, {{radius, h, 1, 0}, {radius, -h, 1, 0}}, segments);
    std::vector<Vector3> top, bottom;
    for (int s = 0; s < segments; ++s) {
        const float a = kTau * static_cast<float>(s) / static_cast<float>(segments);
        top.push_back({radius * std::cos(a), h, radius * std::sin(a)});
        bottom.push_back({radius * std::cos(a), -h, radius * std::sin(a)});
    }
    AddFan(*m, top, Vectors::Up);
    AddFan(*m, bottom, -Vectors::Up);
    return m;
}

MeshPtr Cone(float radius, float height, float topRadius, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>();
    const float h = height * 0.5f;
    // The slope's normal leans up by how much the side narrows over its height.
    const Vector2 slope = glm::normalize(Vector2{height, radius - topRadius});
    // Height 2 and radius 1 narrowing to 0 give a slope normal of (2, 1) normalised, about (0.89,
    // 0.45).
    AddRevolution(*m, {{topRadius, h, slope.x, slope.y}, {radius, -h, slope.x, slope.y}}, segments);
    std::vector<Vector3> top, bottom;
    for (int s = 0; s < segments; ++s) {
        const float a = kTau * static_cast<float>(s) / static_cast<float>(segments);
        top.push_back({topRadius * std::cos(a), h, topRadius * std::sin(a)});
        bottom.push_back({radius * std::cos(a), -h, radius * std::sin(a)});
    }
    // A pointed cone has no top face to close.
    if (topRadius > 0) AddFan(*m, top, Vectors::Up);
    AddFan(*m, bottom, -Vectors::Up);
    return m;
}

MeshPtr Disc(float radius, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>();
    std::vector<Vector3> ring;
    for (int s = 0; s < segments; ++s) {
        const float a = kTau * static_cast<float>(s) / static_cast<float>(segments);
        ring.push_back({radius * std::cos(a), 0, radius * std::sin(a)});
    }
    AddFan(*m, ring, Vectors::Up);
    return m;
}

// Extrudes a convex outline from y = 0 up to the height, unlike Cylinder, which is centred; a
// corner's y becomes Z. Fewer than three corners return an empty mesh, not null. Neighbouring
// corners must differ, or a side has no direction to take a normal from.
MeshPtr Prism(const std::vector<Vector2>& corners, float height) {
    auto m = std::make_shared<Mesh>();
    if (corners.size() < 3) return m;
    Vector2 centre{0, 0};
    for (const Vector2& c : corners) centre += c;
    centre /= static_cast<float>(corners.size());
    std::vector<Vector3> top, bottom;
    for (const Vector2& c : corners) {
        top.push_back({c.x, height, c.y});
        bottom.push_back({c.x, 0, c.y});
    }
    AddFan(*m, top, Vectors::Up);
    AddFan(*m, bottom, -Vectors::Up);
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vector2 a = corners[i], b = corners[(i + 1) % corners.size()];
        // Perpendicular to the edge in the XZ plane. From (0,0) to (1,0) it is (0, 0, -1); with
        // the centre at (0.5, 0.5) that already points outward and is kept.
        Vector3 n = glm::normalize(Vector3{b.y - a.y, 0, a.x - b.x});
        const Vector2 mid = (a + b) * 0.5f;
        if (glm::dot(Vector2{n.x, n.z}, mid - centre) < 0) n = -n;  // outward whatever the winding
        AddFan(*m, {{a.x, 0, a.y}, {b.x, 0, b.y}, {b.x, height, b.y}, {a.x, height, a.y}}, n);
    }
    return m;
}

MeshPtr Plane(float size) {
    auto m = std::make_shared<Mesh>();
    const float h = size * 0.5f;
    AddFan(*m, {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}}, Vectors::Up);
    return m;
}

// Collider shapes are drawn by the hundred (a crowd's bones) and small on screen, so round ones
// take fewer segments than the primitives' defaults.
MeshPtr FromCollider(const Collider& collider) {
    constexpr int kRoundSegments = 12;
    const Vector3 c = collider.Center();
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider))
        return Transformed(Box(box->Size()), Quaternions::Identity, c);
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider))
        return Transformed(Sphere(sphere->Radius(), kRoundSegments + 4), Quaternions::Identity, c);
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
        Quaternion turn = Quaternions::Identity;
        // Capsules are built along Y, so they are laid over onto X or Z; both ends are alike, so
        // the sense of the turn does not show.
        if (capsule->Direction() == Axis::X) turn = Quaternions::AngleAxis(-90, Vectors::Forward);
        if (capsule->Direction() == Axis::Z) turn = Quaternions::AngleAxis(90, Vectors::Right);
        return Transformed(Capsule(capsule->Radius(), capsule->Height(), kRoundSegments), turn, c);
    }
    if (dynamic_cast<const PlaneCollider*>(&collider)) return Plane(400.0f);
    // Any other collider type has no mesh, so callers must expect null.
    return nullptr;
}

}  // namespace Meshes
