// Triangle meshes of the primitives the game draws (box, sphere, capsule, cylinder, cone, disc,
// convex polygon prism, plane) and the MeshFilter that gives an object its mesh.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

class Collider;

// Triangles with one normal per vertex, in the object's local space.
struct Mesh {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<uint32_t> indices;  // three per triangle
    // Grows when the mesh is rebuilt, so a backend can re-upload.
    uint64_t version = 1;

    // The local bounds (min, max); zero for an empty mesh. Kept until `version` changes.
    const std::pair<Vector3, Vector3>& Bounds() const;
    size_t TriangleCount() const { return indices.size() / 3; }

private:
    // A copy is a mesh of its own that may be changed: it does not keep the cache.
    struct BoundsCache {
        uint64_t version = 0;
        std::pair<Vector3, Vector3> bounds{};
        BoundsCache() = default;
        BoundsCache(const BoundsCache&) {}
        BoundsCache& operator=(const BoundsCache&) { return *this = BoundsCache(); }
        BoundsCache& operator=(BoundsCache&&) = default;
    };
    mutable BoundsCache _boundsCache;
};
using MeshPtr = std::shared_ptr<const Mesh>;

namespace Meshes {
// Centred on the origin. Round shapes take `segments` around their axis (at least 3).
MeshPtr Box(const Vector3& size = {1, 1, 1});
MeshPtr Sphere(float radius = 0.5f, int segments = 24);
// Along Y; `height` is end to end, the caps included.
MeshPtr Capsule(float radius = 0.5f, float height = 2.0f, int segments = 16);
MeshPtr Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
// Along Y, `radius` at the bottom narrowing to `topRadius` at the top (0: a point).
MeshPtr Cone(float radius = 0.5f, float height = 1.0f, float topRadius = 0, int segments = 24);
// A flat disc facing +Y at y = 0.
MeshPtr Disc(float radius = 0.5f, int segments = 48);
// A convex polygon in the XZ plane (corners in order, either winding) extruded along Y from 0
// to `height`.
MeshPtr Prism(const std::vector<Vector2>& corners, float height);
// A square facing +Y at y = 0.
MeshPtr Plane(float size = 10.0f);
// The shape of a collider (its size and centre), or null for none; planes become a large square.
MeshPtr FromCollider(const Collider& collider);
}  // namespace Meshes

struct MeshFilterDefinition {
    MeshPtr mesh{};
};

// The mesh a Renderer on the same object draws; without one the renderer draws the collider's shape.
class MeshFilter final : public Component {
public:
    using Definition = MeshFilterDefinition;
    explicit MeshFilter(const Definition& d = {}) : _mesh(d.mesh) {}
    const MeshPtr& GetMesh() const { return _mesh; }
    void SetMesh(MeshPtr mesh);

private:
    MeshPtr _mesh;
};
