// Transforms: world and local placement, reparenting, sibling order, look-at, Euler angles.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace {
// Compares by distance, so eps bounds the error of the three axes together and not of each one.
// Both vectors are printed because the distance alone would not show which axis is off.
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
    // The parent's turn of 90 degrees carries local +Z to world +X and its scale doubles the unit,
    // so x is 10 + 2 = 12.
    ExpectNear(child.Position(), {12, 0, 0});
    ExpectNear(child.Forward(), {1, 0, 0});
    ExpectNear(child.LossyScale(), {2, 2, 2});
    child.SetPosition({10, 4, 0});
    // The world offset from the parent is (0, 4, 0). The turn about Y leaves it alone and the
    // scale of 2 halves it, so the local y is 2.
    ExpectNear(child.LocalPosition(), {0, 2, 0});
    ExpectNear(parent.InverseTransformPoint(parent.TransformPoint({1, 2, 3})), {1, 2, 3});
}

// Both objects start at the same world position and differ only in the flag. The one that keeps
// its local position (1, 0, 0) is lifted by the parent's y of 5.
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
    // At this point a is already a child of parent. The refused call logs an error and leaves
    // parent without a parent.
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
    // The order is now c, a, b, so child 1 is a. Index 99 lies past the end and is clamped to the
    // last place, 2.
    root.GetChild(1)->SetSiblingIndex(99);
    EXPECT_EQ(root.GetChild(2)->gameObject().Name(), "a");
    GameObject::Create("deep", root.Find("b"));
    EXPECT_NE(root.Find("b/deep"), nullptr);
    EXPECT_EQ(root.Find("b/missing"), nullptr);
}

TEST_F(EngineTest, LookAtRotateAndEulerRoundTrip) {
    auto& t = GameObject::Create("t").transform();
    t.SetPosition({0, 0, 0});
    // The target is straight behind, and a half turn has no single axis that follows from the two
    // directions. Checking Up as well shows that it turned about the vertical and did not end
    // upside down.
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
        // q and -q are the same rotation, hence the absolute value. The quaternions are compared,
        // not the angles, because different angle triples can describe one rotation.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f);
    }
}

namespace {

// The world pose worked out from the local poses alone, as a check on the cached one.
Matrix4x4 ReferenceMatrix(const Transform& t) {
    // Scaling the columns of the rotation matrix applies the scale before the rotation, and the
    // fourth column adds the position last, so m is translation * rotation * scale.
    Matrix4x4 m = glm::mat4_cast(t.LocalRotation());
    for (int axis = 0; axis < 3; ++axis) m[axis] *= t.LocalScale()[axis];
    m[3] = Vector4(t.LocalPosition(), 1);
    // The parent's matrix stands on the left because a point passes through its own local matrix
    // first. The recursion ends at a transform without a parent.
    return t.Parent() ? ReferenceMatrix(*t.Parent()) * m : m;
}
// Multiplies rotations only. Taking the rotation out of the full matrix would give a different
// answer where an uneven scale above skews it.
Quaternion ReferenceRotation(const Transform& t) {
    return t.Parent() ? ReferenceRotation(*t.Parent()) * t.LocalRotation() : t.LocalRotation();
}
// Multiplies the scales axis by axis and ignores the rotations between them. In Tree, c gets (2,
// 1, 1) from a although b is turned by 45 degrees in between, so LossyScale is held to this
// product and not to the exact stretch of the matrix.
Vector3 ReferenceScale(const Transform& t) {
    return t.Parent() ? ReferenceScale(*t.Parent()) * t.LocalScale() : t.LocalScale();
}

// Compares what t reports about its world pose with values computed from the local poses up the
// chain. Reading them also brings t's cache up to date, which the tests use to fill caches before
// a change.
void ExpectWorldPoseIsCurrent(const Transform& t) {
    SCOPED_TRACE(t.gameObject().Name());
    ExpectNear(t.Position(), Vector3(ReferenceMatrix(t)[3]));
    EXPECT_NEAR(std::abs(glm::dot(t.Rotation(), ReferenceRotation(t))), 1.0f, 1e-5f);
    ExpectNear(t.LossyScale(), ReferenceScale(t));
    ExpectNear(t.TransformPoint({1, 2, 3}), Vector3(ReferenceMatrix(t) * Vector4(1, 2, 3, 1)));
    // The expected value uses a general matrix inverse, which also undoes skew. Inverting
    // position, rotation and summed-up scale separately would not.
    ExpectNear(t.InverseTransformPoint({-1, 0.5f, 2}),
               Vector3(glm::inverse(ReferenceMatrix(t)) * Vector4(-1, 0.5f, 2, 1)));
}

// root > a > b > c, a sibling of a, and a second root to move things under.
struct Tree {
    // Members are initialised in the order they are declared and each child names an earlier
    // member as its parent, so this order must stay. The struct only holds references: its end
    // destroys no objects, and each new Tree adds another set with the same names.
    Transform& root = GameObject::Create("root").transform();
    Transform& a = GameObject::Create("a", &root).transform();
    Transform& b = GameObject::Create("b", &a).transform();
    Transform& c = GameObject::Create("c", &b).transform();
    Transform& sibling = GameObject::Create("sibling", &root).transform();
    Transform& other = GameObject::Create("other").transform();

    // The uneven scale of a above the 45 degree turn of b skews the world matrix of c, so the tree
    // covers a pose that position, rotation and scale alone cannot express.
    Tree() {
        root.SetPositionAndRotation({1, 2, 3}, Quaternions::Euler(0, 30, 0));
        a.SetLocalPosition({0, 1, 0});
        a.SetLocalRotation(Quaternions::Euler(20, 0, 0));
        a.SetLocalScale({2, 1, 1});
        b.SetLocalPosition({0.5f, 0, 1});
        b.SetLocalRotation(Quaternions::Euler(0, 0, 45));
        c.SetLocalPosition({0, -1, 0.25f});
        sibling.SetLocalPosition({-3, 0, 0});
        other.SetPositionAndRotation({-5, 0, 4}, Quaternions::Euler(10, -60, 5));
        other.SetLocalScale({0.5f, 0.5f, 0.5f});
    }
    std::vector<Transform*> All() { return {&root, &a, &b, &c, &sibling, &other}; }
};

}  // namespace

// Each case fills the caches of a new tree, makes one change, and then checks two things for each
// transform: that its pose matches the reference, and that its Version grew exactly when it is
// listed as moved.
TEST_F(EngineTest, CachedWorldPoseFollowsEveryChangeAboveIt) {
    struct Case {
        const char* what;
        std::function<void(Tree&)> change;
        std::vector<std::string> moved;  // whose Version must grow; the others' must not
    };
    const std::vector<Case> cases = {
        {"a parent's move",
         [](Tree& t) {
             t.b.SetLocalPosition({0, 0, 3});
         },
         {"b", "c"}},
        {"a grandparent's rotation",
         [](Tree& t) { t.a.SetLocalRotation(Quaternions::Euler(0, 90, 30)); },
         {"a", "b", "c"}},
        {"a grandparent's scale",
         [](Tree& t) {
             t.a.SetLocalScale({1, 3, 0.5f});
         },
         {"a", "b", "c"}},
        {"the root's move",
         [](Tree& t) {
             t.root.Translate({0, 0, 2});
         },
         {"root", "a", "b", "c", "sibling"}},
        {"world position set on a child",
         [](Tree& t) {
             // The world position has to be turned into a local one through a, so only b and what
             // hangs below it may count as moved.
             t.b.SetPosition({4, 4, 4});
         },
         {"b", "c"}},
        {"world pose set on a child",
         [](Tree& t) {
             t.b.SetPositionAndRotation({4, 4, 4}, Quaternions::Euler(0, 0, 90));
         },
         {"b", "c"}},
        {"world rotation set on a child",
         [](Tree& t) { t.b.SetRotation(Quaternions::Euler(0, 0, 90)); },
         {"b", "c"}},
        {"re-parenting, keeping the world pose", [](Tree& t) { t.b.SetParent(&t.other, true); }, {"b", "c"}},
        {"re-parenting, keeping the local pose", [](Tree& t) { t.b.SetParent(&t.other, false); }, {"b", "c"}},
        {"re-parenting to no parent", [](Tree& t) { t.b.SetParent(nullptr); }, {"b", "c"}},
        {"two moves with only the middle read in between",
         [](Tree& t) {
             t.a.SetLocalPosition({0, 2, 0});
             (void)t.a.Position();  // a is fresh again, b and c still stale
             // This second move finds a fresh above stale children. b and c must end up with the
             // pose for y 3, not with one worked out from y 2.
             t.a.SetLocalPosition({0, 3, 0});
         },
         {"a", "b", "c"}},
        {"a move of the grandchild, then of the grandparent",
         [](Tree& t) {
             t.c.SetLocalPosition({1, 1, 1});
             (void)t.c.Position();
             // c was made fresh by the read, so the turn of a has to make it stale again from two
             // levels up, although neither b nor c changes its own local pose.
             t.a.SetLocalRotation(Quaternions::Euler(0, -45, 0));
         },
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        std::map<std::string, uint64_t> versions;
        for (Transform* t : tree.All()) {
            ExpectWorldPoseIsCurrent(*t);  // every cache filled before the change
            // Taken after the pose has been read, so that what is measured later is the effect of
            // the change.
            versions[t->gameObject().Name()] = t->Version();
        }
        c.change(tree);
        for (Transform* t : tree.All()) {
            ExpectWorldPoseIsCurrent(*t);
            const std::string& name = t->gameObject().Name();
            // The transforms not listed matter as much as the listed ones: marking the whole tree
            // stale would give right poses but fail on the equal Versions.
            const bool moved = std::find(c.moved.begin(), c.moved.end(), name) != c.moved.end();
            if (moved)
                EXPECT_GT(t->Version(), versions[name]) << name;
            else
                EXPECT_EQ(t->Version(), versions[name]) << name;
        }
    }
}

TEST_F(EngineTest, ReparentingKeepsTheCachedWorldOrLocalPose) {
    for (const bool worldPositionStays : {true, false}) {
        SCOPED_TRACE(worldPositionStays ? "world pose stays" : "local pose stays");
        Tree tree;
        const Vector3 world = tree.c.Position();
        const Quaternion rotation = tree.c.Rotation();
        const Vector3 local = tree.c.LocalPosition();
        // The new parent is moved, turned and scaled by 0.5, so keeping the world pose needs a new
        // local pose, and keeping the local pose moves c in the world.
        tree.c.SetParent(&tree.other, worldPositionStays);
        if (worldPositionStays) {
            ExpectNear(tree.c.Position(), world);
            EXPECT_NEAR(std::abs(glm::dot(tree.c.Rotation(), rotation)), 1.0f, 1e-5f);
        } else {
            ExpectNear(tree.c.LocalPosition(), local);
            ExpectNear(tree.c.Position(), tree.other.TransformPoint(local));
        }
        // The new parent's moves reach it; the old one's no longer do.
        tree.other.SetPosition(tree.other.Position() + Vector3{0, 10, 0});
        ExpectWorldPoseIsCurrent(tree.c);
        const Vector3 placed = tree.c.Position();
        const uint64_t version = tree.c.Version();
        // The former parent moves down by 7. An unchanged position and Version show that c no
        // longer hangs on its chain.
        tree.b.SetPosition(tree.b.Position() + Vector3{0, -7, 0});
        ExpectNear(tree.c.Position(), placed);
        EXPECT_EQ(tree.c.Version(), version);
    }
}

TEST_F(EngineTest, SetPositionAndRotationPlacesTheWorldPoseUnderAnyParent) {
    const Vector3 position{4, -1, 2};
    const Quaternion rotation = Quaternions::Euler(15, 70, -20);
    struct Case {
        const char* what;
        // A function picks the transform because each pass builds a new tree, so the table cannot
        // hold a reference to one.
        Transform& (*pick)(Tree&);
    };
    const Case cases[] = {
        {"no parent", [](Tree& t) -> Transform& { return t.other; }},
        {"an evenly scaled parent", [](Tree& t) -> Transform& { return t.a; }},
        {"a parent skewed by an uneven scale above it", [](Tree& t) -> Transform& { return t.c; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        for (Transform* t : tree.All()) ExpectWorldPoseIsCurrent(*t);  // every cache filled first
        Transform& placed = c.pick(tree);
        placed.SetPositionAndRotation(position, rotation);
        ExpectNear(placed.Position(), position);
        EXPECT_NEAR(std::abs(glm::dot(placed.Rotation(), rotation)), 1.0f, 1e-5f);
        // Checking against the local poses shows that the local pose stored for the placed
        // transform really yields the requested world pose, and that the transforms below it
        // followed.
        for (Transform* t : tree.All()) ExpectWorldPoseIsCurrent(*t);
    }
}
