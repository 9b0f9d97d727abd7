// Transforms: world and local placement, reparenting, sibling order, look-at, Euler angles.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(glm::distance(a, b), 0, eps)
        << "(" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y << "," << b.z << ")";
}
}  // namespace

TEST_F(EngineTest, WorldPlacementComposesThroughParents) {
    auto& parent = GameObject::Create("p").transform();
    parent.SetPosition({10, 0, 0});
    parent.SetRotation(Quaternions::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    auto& child = GameObject::Create("c", &parent.gameObject().transform()).transform();
    child.SetLocalPosition({0, 0, 1});  // one unit forward of a parent turned right, scaled 2
    ExpectNear(child.Position(), {12, 0, 0});
    ExpectNear(child.Forward(), {1, 0, 0});
    ExpectNear(child.LossyScale(), {2, 2, 2});
    child.SetPosition({10, 4, 0});
    ExpectNear(child.LocalPosition(), {0, 2, 0});
    ExpectNear(parent.InverseTransformPoint(parent.TransformPoint({1, 2, 3})), {1, 2, 3});
}

TEST_F(EngineTest, SetParentKeepsWorldOrLocalPlacement) {
    auto& parent = GameObject::Create("p").transform();
    parent.SetPosition({0, 5, 0});
    auto& a = GameObject::Create("a").transform();
    auto& b = GameObject::Create("b").transform();
    a.SetPosition({1, 0, 0});
    b.SetPosition({1, 0, 0});
    a.SetParent(&parent, true);
    b.SetParent(&parent, false);
    ExpectNear(a.Position(), {1, 0, 0});
    ExpectNear(b.Position(), {1, 5, 0});
    parent.SetParent(&a);  // a cycle is refused
    EXPECT_EQ(parent.Parent(), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "descendant"));
}

TEST_F(EngineTest, SiblingOrder) {
    auto& root = GameObject::Create("root").transform();
    for (const char* n : {"a", "b", "c"}) GameObject::Create(n, &root);
    Transform* c = root.Find("c");
    ASSERT_NE(c, nullptr);
    c->SetAsFirstSibling();
    EXPECT_EQ(root.GetChild(0)->gameObject().Name(), "c");
    EXPECT_EQ(c->SiblingIndex(), 0u);
    root.GetChild(1)->SetSiblingIndex(99);
    EXPECT_EQ(root.GetChild(2)->gameObject().Name(), "a");
    GameObject::Create("deep", root.Find("b"));
    EXPECT_NE(root.Find("b/deep"), nullptr);
    EXPECT_EQ(root.Find("b/missing"), nullptr);
}

TEST_F(EngineTest, LookAtRotateAndEulerRoundTrip) {
    auto& t = GameObject::Create("t").transform();
    t.SetPosition({0, 0, 0});
    t.LookAt(Vector3{0, 0, -5});
    ExpectNear(t.Forward(), {0, 0, -1});
    ExpectNear(t.Up(), {0, 1, 0});
    t.LookAt(Vector3{3, 0, 0});
    ExpectNear(t.EulerAngles(), {0, 90, 0}, 1e-3f);
    t.SetRotation(Quaternions::Identity);
    t.Rotate({90, 0, 0});  // nose down
    ExpectNear(t.Forward(), {0, -1, 0});

    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{350, 45, 5}, Vector3{0, 270, 180}, Vector3{80, 0, 0}}) {
        const Quaternion q = Quaternions::Euler(e);
        const Quaternion back = Quaternions::Euler(Quaternions::ToEuler(q));
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f);
    }
}
