// Primitive meshes: well-formed triangles and normals that face out, whatever the shape.
#include "platform/render/mesh.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/physics/physics.h"
#include "support/engine_fixture.h"

namespace {

// Builds meshes from shape parameters and from a collider, then checks the geometry that comes
// back. The closed shapes run through one table, with array sizes and indices checked before
// normals, while the flat shapes and the collider's mesh are judged mainly by their bounds. Each
// table row carries a reference point, since a normal counts as outward when it does not point
// back towards that point.
struct Primitive {
    std::string name;
    MeshPtr mesh;
    Vector3 centre;
};

TEST(Meshes, EveryPrimitiveHasValidIndicesAndOutwardNormals) {
    const std::vector<Primitive> primitives{
        {"box", Meshes::Box({2, 1, 3}), {0, 0, 0}},
        {"sphere", Meshes::Sphere(0.5f), {0, 0, 0}},
        {"capsule", Meshes::Capsule(0.4f, 2.0f), {0, 0, 0}},
        {"cylinder", Meshes::Cylinder(0.5f, 2.0f), {0, 0, 0}},
        {"cone", Meshes::Cone(0.5f, 1.0f), {0, 0, 0}},
        {"cone cut flat", Meshes::Cone(0.6f, 0.4f, 0.3f), {0, 0, 0}},
        {"prism clockwise", Meshes::Prism({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1), {0.5f, 0.5f, 0.5f}},
        {"prism anticlockwise", Meshes::Prism({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1), {0.5f, 0.5f, 0.5f}},
    };
    for (const Primitive& p : primitives) {
        const Mesh& m = *p.mesh;
        ASSERT_GT(m.TriangleCount(), 0u) << p.name;
        ASSERT_EQ(m.indices.size() % 3, 0u) << p.name;
        // The loop below reads normals by position index, so a shorter array has to stop the test
        // here.
        ASSERT_EQ(m.normals.size(), m.positions.size()) << p.name;
        for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size()) << p.name;
        for (size_t i = 0; i < m.positions.size(); ++i) {
            EXPECT_NEAR(glm::length(m.normals[i]), 1.0f, 1e-4f) << p.name;
            // A vertex half a unit from the centre along its normal gives 0.5; the same normal
            // flipped gives -0.5 and fails.
            EXPECT_GE(glm::dot(m.normals[i], m.positions[i] - p.centre), -1e-4f) << p.name << " vertex " << i;
        }
    }
}

TEST(Meshes, FlatShapesFaceUpAndSpanTheirSize) {
    for (const MeshPtr& m : {Meshes::Disc(2.0f), Meshes::Plane(4.0f)}) {
        for (const Vector3& n : m->normals) EXPECT_EQ(n, Vectors::Up);
        const auto [lo, hi] = m->Bounds();
        // Disc takes a radius and Plane a side, so 2 and 4 both span 4.
        EXPECT_NEAR(hi.x - lo.x, 4.0f, 1e-4f);
        EXPECT_FLOAT_EQ(hi.y - lo.y, 0.0f);
    }
}

class ColliderMeshTest : public EngineTest {};

TEST_F(ColliderMeshTest, ColliderShapesGiveMeshesOfTheirSizeAroundTheirCentre) {
    GameObject& go = GameObject::Create("capsule");
    auto& capsule = go.AddComponent<CapsuleCollider>(
        {.radius = 0.25f, .height = 2.0f, .direction = Axis::X, .center = {0, 1, 0}});
    const auto [lo, hi] = Meshes::FromCollider(capsule)->Bounds();
    EXPECT_NEAR(hi.x - lo.x, 2.0f, 1e-4f);  // lies along X
    EXPECT_NEAR(hi.y - lo.y, 0.5f, 1e-4f);
    // The collider's centre offset carries into the mesh: y runs from 0.75 to 1.25, midpoint 1.
    EXPECT_NEAR((hi.y + lo.y) * 0.5f, 1.0f, 1e-4f);
}

}  // namespace
