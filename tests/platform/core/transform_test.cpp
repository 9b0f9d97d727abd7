// Transforms: world and local placement, reparenting, sibling order, look-at, Euler angles.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace {
// The tolerance bounds the straight-line distance between the two points, not the difference on
// each axis, so a single check covers x, y and z together.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(glm::distance(a, b), 0, eps)
        << "(" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y << "," << b.z << ")";
}
}  // namespace

// The child is written once in local space and once in world space, and read back in the other
// space both times, so both directions of the conversion through the parent are covered.
TEST_F(EngineTest, WorldPlacementComposesThroughParents) {
    auto& parent = GameObject::Create("p").transform();
    parent.SetPosition({10, 0, 0});
    parent.SetRotation(Quaternions::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    auto& child = GameObject::Create("c", &parent.gameObject().transform()).transform();
    child.SetLocalPosition({0, 0, 1});  // one unit forward of a parent turned right, scaled 2
    // The local offset (0,0,1) is doubled by the scale to (0,0,2), turned 90 degrees about y to
    // (2,0,0), then added to the parent's (10,0,0). Scaling after the move, or turning before the
    // scale on an uneven parent, would give another place.
    ExpectNear(child.Position(), {12, 0, 0});
    ExpectNear(child.Forward(), {1, 0, 0});
    ExpectNear(child.LossyScale(), {2, 2, 2});
    child.SetPosition({10, 4, 0});
    // The world offset from the parent is (0,4,0). The turn about y leaves it alone and the scale
    // of 2 halves it, so the stored local position is (0,2,0).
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
    // Keeping the world place means the local position has to be rewritten: under a parent at
    // (0,5,0), a's local position becomes (1,-5,0). With false, b keeps (1,0,0) as its local
    // position and so jumps to (1,5,0) in the world.
    a.SetParent(&parent, true);
    b.SetParent(&parent, false);
    ExpectNear(a.Position(), {1, 0, 0});
    ExpectNear(b.Position(), {1, 5, 0});
    parent.SetParent(&a);  // a cycle is refused
    // The refusal leaves the hierarchy as it was: parent is still a root, and a still hangs from
    // it. Accepting the call would make the two each other's ancestors, and a walk up the parents
    // would not end.
    EXPECT_EQ(parent.Parent(), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "descendant"));
}

// Follows one list of children through two moves: a, b, c becomes c, a, b and then c, b, a.
TEST_F(EngineTest, SiblingOrder) {
    auto& root = GameObject::Create("root").transform();
    for (const char* n : {"a", "b", "c"}) GameObject::Create(n, &root);
    Transform* c = root.Find("c");
    ASSERT_NE(c, nullptr);
    c->SetAsFirstSibling();
    EXPECT_EQ(root.GetChild(0)->gameObject().Name(), "c");
    EXPECT_EQ(c->SiblingIndex(), 0u);
    // With three children, index 99 is past the end. The child at index 1, which is a by now,
    // lands in the last place instead of the call failing.
    root.GetChild(1)->SetSiblingIndex(99);
    EXPECT_EQ(root.GetChild(2)->gameObject().Name(), "a");
    GameObject::Create("deep", root.Find("b"));
    // A slash in the name steps down one generation, so "b/deep" is looked up from root through b.
    // A path whose last part does not exist gives null, which callers have to check.
    EXPECT_NE(root.Find("b/deep"), nullptr);
    EXPECT_EQ(root.Find("b/missing"), nullptr);
}

TEST_F(EngineTest, LookAtRotateAndEulerRoundTrip) {
    auto& t = GameObject::Create("t").transform();
    t.SetPosition({0, 0, 0});
    t.LookAt(Vector3{0, 0, -5});
    ExpectNear(t.Forward(), {0, 0, -1});
    // Facing straight back could be reached by a half turn about y or by one about x. The second
    // would leave the transform upside down, so up is checked as well as forward.
    ExpectNear(t.Up(), {0, 1, 0});
    t.LookAt(Vector3{3, 0, 0});
    // The target on the x axis is a quarter turn to the right. The tolerance is wider here because
    // the values compared are degrees, not units of length.
    ExpectNear(t.EulerAngles(), {0, 90, 0}, 1e-3f);
    // Rotate adds to the present rotation, so the turn left by LookAt is cleared first; from
    // identity, 90 degrees about x takes forward from (0,0,1) to (0,-1,0).
    t.SetRotation(Quaternions::Identity);
    t.Rotate({90, 0, 0});  // nose down
    ExpectNear(t.Forward(), {0, -1, 0});

    // The angles are not compared with each other, because different triples can describe one
    // rotation: 350 degrees and -10 degrees are the same pitch. Both triples are turned into
    // quaternions and those are compared.
    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{350, 45, 5}, Vector3{0, 270, 180}, Vector3{80, 0, 0}}) {
        const Quaternion q = Quaternions::Euler(e);
        const Quaternion back = Quaternions::Euler(Quaternions::ToEuler(q));
        // A quaternion and its negative are the same rotation, so the dot product of two equal
        // rotations may be 1 or -1. The absolute value accepts both; the other rotation checks
        // below rely on this too.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f);
    }
}

namespace {

// The world pose worked out from the local poses alone, as a check on the cached one.
Matrix4x4 ReferenceMatrix(const Transform& t) {
    Matrix4x4 m = glm::mat4_cast(t.LocalRotation());
    // glm matrices are indexed by column, so this multiplies the three basis columns and gives
    // rotation times scale, with the scale applied first. Scaling rows instead would stretch along
    // the parent's axes.
    for (int axis = 0; axis < 3; ++axis) m[axis] *= t.LocalScale()[axis];
    m[3] = Vector4(t.LocalPosition(), 1);
    // The parent's matrix stands on the left, so a point goes through the local pose first and
    // then up the chain to the root.
    return t.Parent() ? ReferenceMatrix(*t.Parent()) * m : m;
}
// Composed from the rotations alone, leaving scale out. Under an uneven scale the world matrix is
// skewed, and a rotation could not be read straight from its columns.
Quaternion ReferenceRotation(const Transform& t) {
    return t.Parent() ? ReferenceRotation(*t.Parent()) * t.LocalRotation() : t.LocalRotation();
}
// Multiplies scales axis by axis and ignores the turns between them. That is the meaning
// LossyScale is held to, so under a turned, unevenly scaled parent it does not describe the true
// world matrix.
Vector3 ReferenceScale(const Transform& t) {
    return t.Parent() ? ReferenceScale(*t.Parent()) * t.LocalScale() : t.LocalScale();
}

// Compares what the transform reports with the values rebuilt from local poses. Its reads also
// bring the transform's cached pose up to date, which the tests use to fill caches before making a
// change.
void ExpectWorldPoseIsCurrent(const Transform& t) {
    SCOPED_TRACE(t.gameObject().Name());
    ExpectNear(t.Position(), Vector3(ReferenceMatrix(t)[3]));
    EXPECT_NEAR(std::abs(glm::dot(t.Rotation(), ReferenceRotation(t))), 1.0f, 1e-5f);
    ExpectNear(t.LossyScale(), ReferenceScale(t));
    ExpectNear(t.TransformPoint({1, 2, 3}), Vector3(ReferenceMatrix(t) * Vector4(1, 2, 3, 1)));
    // The inverse is taken of the whole chain's matrix, skew included. It exists only while no
    // scale in the chain is zero, which holds for the trees built here.
    ExpectNear(t.InverseTransformPoint({-1, 0.5f, 2}),
               Vector3(glm::inverse(ReferenceMatrix(t)) * Vector4(-1, 0.5f, 2, 1)));
}

// root > a > b > c, a sibling of a, and a second root to move things under.
struct Tree {
    // Members are initialised in the order they are declared, and each child takes a reference to
    // its parent, so a parent has to stay above its children in this list.
    Transform& root = GameObject::Create("root").transform();
    Transform& a = GameObject::Create("a", &root).transform();
    Transform& b = GameObject::Create("b", &a).transform();
    Transform& c = GameObject::Create("c", &b).transform();
    Transform& sibling = GameObject::Create("sibling", &root).transform();
    Transform& other = GameObject::Create("other").transform();

    Tree() {
        root.SetPositionAndRotation({1, 2, 3}, Quaternions::Euler(0, 30, 0));
        a.SetLocalPosition({0, 1, 0});
        a.SetLocalRotation(Quaternions::Euler(20, 0, 0));
        // The uneven scale here and b's roll of 45 degrees below combine into a skew in b's world
        // matrix. This makes c the case where matrix, rotation and scale can't be derived from one
        // another.
        a.SetLocalScale({2, 1, 1});
        b.SetLocalPosition({0.5f, 0, 1});
        b.SetLocalRotation(Quaternions::Euler(0, 0, 45));
        c.SetLocalPosition({0, -1, 0.25f});
        sibling.SetLocalPosition({-3, 0, 0});
        other.SetPositionAndRotation({-5, 0, 4}, Quaternions::Euler(10, -60, 5));
        other.SetLocalScale({0.5f, 0.5f, 0.5f});
    }
    // The names of these six are distinct, which lets the tests use them as keys for versions and
    // as the list of what moved.
    std::vector<Transform*> All() { return {&root, &a, &b, &c, &sibling, &other}; }
};

}  // namespace

// A change has to reach the transform itself and everything below it, and nothing else. The poses
// show whether a needed refresh was missed; the versions also show a refresh that was not needed.
TEST_F(EngineTest, CachedWorldPoseFollowsEveryChangeAboveIt) {
    struct Case {
        const char* what;
        std::function<void(Tree&)> change;
        std::vector<std::string> moved;  // whose Version must grow; the others' must not
    };
    const std::vector<Case> cases = {
        {"a parent's move",
         [](Tree& t) {
             // c is listed as moved although its local pose is untouched, since it hangs from b.
             // The transforms above b and beside it must keep their versions.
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
             // Moving the root reaches both of its branches, so sibling is in the list here; other
             // is a separate root and stays as it was.
             t.root.Translate({0, 0, 2});
         },
         {"root", "a", "b", "c", "sibling"}},
        {"world position set on a child",
         [](Tree& t) {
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
             // After this move and the read of a, the second move finds a fresh but b and c still
             // stale. They must end up under a at height 3, not keep a result from height 2.
             t.a.SetLocalPosition({0, 2, 0});
             (void)t.a.Position();  // a is fresh again, b and c still stale
             t.a.SetLocalPosition({0, 3, 0});
         },
         {"a", "b", "c"}},
        {"a move of the grandchild, then of the grandparent",
         [](Tree& t) {
             // The read makes c current after its own move. The later turn of a then has to reach
             // c through b, whose local pose did not change in this case.
             t.c.SetLocalPosition({1, 1, 1});
             (void)t.c.Position();
             t.a.SetLocalRotation(Quaternions::Euler(0, -45, 0));
         },
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case keeps one change from adding to the next.
        Tree tree;
        std::map<std::string, uint64_t> versions;
        for (Transform* t : tree.All()) {
            ExpectWorldPoseIsCurrent(*t);  // every cache filled before the change
            // The version is noted after the pose has been read, so the baseline belongs to a
            // current pose and not to one still waiting for a refresh.
            versions[t->gameObject().Name()] = t->Version();
        }
        c.change(tree);
        for (Transform* t : tree.All()) {
            ExpectWorldPoseIsCurrent(*t);
            const std::string& name = t->gameObject().Name();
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
        // These are copied before the re-parenting, since afterwards either the world or the local
        // values will have been replaced.
        const Vector3 world = tree.c.Position();
        const Quaternion rotation = tree.c.Rotation();
        const Vector3 local = tree.c.LocalPosition();
        tree.c.SetParent(&tree.other, worldPositionStays);
        if (worldPositionStays) {
            ExpectNear(tree.c.Position(), world);
            // Scale is left out of the comparison. The old parent b is skewed, and a position,
            // rotation and scale under the evenly scaled other cannot reproduce a skew.
            EXPECT_NEAR(std::abs(glm::dot(tree.c.Rotation(), rotation)), 1.0f, 1e-5f);
        } else {
            ExpectNear(tree.c.LocalPosition(), local);
            ExpectNear(tree.c.Position(), tree.other.TransformPoint(local));
        }
        // The new parent's moves reach it; the old one's no longer do.
        tree.other.SetPosition(tree.other.Position() + Vector3{0, 10, 0});
        ExpectWorldPoseIsCurrent(tree.c);
        const Vector3 placed = tree.c.Position();
        // Taken after c has been read as current, so when the old parent b then moves by -7, a
        // changed version can only mean that c is still tied to it.
        const uint64_t version = tree.c.Version();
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
        // A function instead of a transform, because the tree to pick from is built anew inside
        // the loop. The return type is a reference so that the tree's own transform is placed.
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
        // Position and rotation are given in world space, so the local pose has to be solved
        // against the parent. For c the parent's matrix is skewed: the position needs the full
        // inverse, while the rotation follows from the parents' rotations alone.
        placed.SetPositionAndRotation(position, rotation);
        ExpectNear(placed.Position(), position);
        EXPECT_NEAR(std::abs(glm::dot(placed.Rotation(), rotation)), 1.0f, 1e-5f);
        // Placing a transform also carries its children, so the whole tree is checked again;
        // picking a moves b and c with it.
        for (Transform* t : tree.All()) ExpectWorldPoseIsCurrent(*t);
    }
}

TEST_F(EngineTest, FromBasisGivesTheRotationOfEveryTurn) {
    // Small turns take the trace branch; half turns about each axis take the other three.
    for (const Vector3 e : {Vector3{10, 20, 30}, Vector3{180, 0, 0}, Vector3{0, 180, 0}, Vector3{0, 0, 180},
                            Vector3{170, 80, -100}}) {
        SCOPED_TRACE(testing::Message() << e.x << " " << e.y << " " << e.z);
        const Quaternion q = Quaternions::Euler(e);
        // A half turn about x has the diagonal 1, -1, -1 and so a trace of -1. One plus the trace
        // is then zero, which is why a formula dividing by its root cannot serve such turns.
        EXPECT_NEAR(std::abs(glm::dot(Quaternions::FromBasis(glm::mat3_cast(q)), q)), 1.0f, 1e-6f);
    }
}

namespace {

// A frame laid out as Bullet keeps one: the basis as three rows of four floats, then the origin.
struct SimulatedFrame {
    // Sixteen floats starting at zero: entries 0 to 11 are the three rows, and the fourth float of
    // each row stays unused padding.
    float f[16]{};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 origin{0, 0, 0};
    // Keeps the quaternion and the origin beside the floats, so expected poses come from the input
    // and not from decoding the same array the transform reads.
    void Set(const Quaternion& q, const Vector3& o) {
        rotation = q, origin = o;
        const Matrix3x3 m = glm::mat3_cast(q);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) f[4 * r + c] = m[c][r];
        // The loop above swaps the indices because glm stores columns: row 1, column 2 comes from
        // m[2][1] and goes to f[6]. Without the swap the array would hold the inverse rotation.
        f[12] = o.x, f[13] = o.y, f[14] = o.z;
    }
    // Steps back from the body's origin to the bone's. With origin (0,1,1), a quarter turn about y
    // and the offset (0,0.25,0), the bone is at (0,0.75,1). The figure's scale of 1.5 does not
    // enter.
    Vector3 PositionOf(const Vector3& offset) const { return origin - rotation * offset; }
};

// Two bones as the physics write-back leaves them, each following its body's frame, under an
// evenly scaled figure, with a badge on the upper bone that follows it as any child does.
struct SimulatedFigure {
    Transform& root = GameObject::Create("root").transform();
    Transform& upper = GameObject::Create("upper", &root).transform();
    Transform& lower = GameObject::Create("lower", &upper).transform();
    Transform& badge = GameObject::Create("badge", &upper).transform();
    // Kept as members so the float arrays handed to FollowSimulatedFrame stay at one address while
    // the figure exists.
    SimulatedFrame upperFrame, lowerFrame;
    const Vector3 offset{0, 0.25f, 0};  // the collider's centre in the bone

    SimulatedFigure() {
        root.SetPositionAndRotation({1, 0, 2}, Quaternions::Euler(0, 40, 0));
        root.SetLocalScale({1.5f, 1.5f, 1.5f});
        upper.SetLocalPosition({0, 1, 0});
        lower.SetLocalPosition({0, -0.5f, 0});
        badge.SetLocalPosition({0.1f, 0, 0});
        upperFrame.Set(Quaternions::Euler(10, 20, 30), {1, 2, 3});
        lowerFrame.Set(Quaternions::Euler(-30, 5, 60), {1.5f, 1, 3});
        for (Transform* t : All()) (void)t->Position();  // every cache filled
        // The first step comes after the caches are filled, so following has to displace poses
        // that were current a moment ago.
        Step();
    }
    void Step() {
        // Both bones are handed their frames again on each step, the parent before the child.
        upper.FollowSimulatedFrame(upperFrame.f, offset);
        lower.FollowSimulatedFrame(lowerFrame.f, offset);
    }
    std::vector<Transform*> All() { return {&root, &upper, &lower, &badge}; }
};

void ExpectAt(const Transform& t, const Vector3& position, const Quaternion& rotation) {
    SCOPED_TRACE(t.gameObject().Name());
    ExpectNear(t.Position(), position);
    EXPECT_NEAR(std::abs(glm::dot(t.Rotation(), rotation)), 1.0f, 1e-5f);
}

}  // namespace

// The write-back leaves a moving bone's pose in its body's frame, read when asked; whatever moves
// afterwards (the next step, the figure, a bone moved by code between steps), every cache agrees
// with the local poses and each bone is where it should be.
TEST_F(EngineTest, ABoneFollowingItsSimulatedFrameIsReadFromItAndCarriedAlongByItsParent) {
    // The state of the bones before the change. The local pose of lower is kept too, because a
    // bone carried by its parent is expected to hold on to it.
    struct Before {
        Vector3 upper, lower, lowerLocal;
        Quaternion lowerLocalRotation;
    };
    struct Case {
        const char* what;
        std::function<void(SimulatedFigure&)> change;
        std::function<void(SimulatedFigure&, const Before&)> expect;
        // Moving the figure or a bone by code ends the following for both bones, as does stopping
        // it outright; new frames and plain reads do not.
        bool following;   // both bones still follow their frames
        bool badgeMoves;  // with the upper bone
    };
    // Shared by the cases where the bones are still driven by their frames. It needs nothing from
    // before the change, but takes the argument to fit the type of expect.
    auto atFrames = [](SimulatedFigure& f, const Before&) {
        ExpectAt(f.upper, f.upperFrame.PositionOf(f.offset), f.upperFrame.rotation);
        ExpectAt(f.lower, f.lowerFrame.PositionOf(f.offset), f.lowerFrame.rotation);
    };
    const Case cases[] = {
        {"read as written", [](SimulatedFigure&) {}, atFrames, true, false},
        {"both frames moved by the next step",
         [](SimulatedFigure& f) {
             f.upperFrame.Set(Quaternions::Euler(0, 90, 0), {0, 1, 1});
             f.lowerFrame.Set(Quaternions::Euler(45, 0, 0), {0.5f, 0.5f, 1});
             f.Step();
         },
         atFrames, true, true},
        {"only the parent's frame moved",
         [](SimulatedFigure& f) {
             f.upperFrame.Set(Quaternions::Euler(0, -60, 10), {2, 2, 2});
             // Only upper gets a new frame. lower must stay at its own frame and not be carried
             // along, which means its local pose has to change to make up for the parent's move.
             f.upper.FollowSimulatedFrame(f.upperFrame.f, f.offset);
         },
         atFrames, true, true},
        {"the figure moved by code between steps",
         [](SimulatedFigure& f) {
             // The bones are no longer at their frames after this, but shifted by the same 3 units
             // as the root, so the expected places come from the earlier ones.
             f.root.SetPosition(f.root.Position() + Vector3{0, 0, 3});
         },
         [](SimulatedFigure& f, const Before& b) {
             ExpectNear(f.upper.Position(), b.upper + Vector3{0, 0, 3});
             ExpectNear(f.lower.Position(), b.lower + Vector3{0, 0, 3});
         },
         false, true},
        {"the parent bone moved by code between steps",
         [](SimulatedFigure& f) {
             f.upper.SetPositionAndRotation({0, 3, 0}, Quaternions::Euler(0, 0, 90));
         },
         [](SimulatedFigure& f, const Before& b) {
             ExpectAt(f.upper, {0, 3, 0}, Quaternions::Euler(0, 0, 90));
             // lower keeps the local pose it had from its frame and is carried by upper.
             // TransformPoint brings in the figure's scale; the rotation is the new parent's turn
             // times the old local one.
             ExpectAt(f.lower, f.upper.TransformPoint(b.lowerLocal),
                      Quaternions::Euler(0, 0, 90) * b.lowerLocalRotation);
         },
         false, true},
        {"the following stopped, then the frames moved",
         [](SimulatedFigure& f) {
             f.upper.StopFollowingFrame();
             f.lower.StopFollowingFrame();
             // The far-off origin (9,9,9) would show at once if a stopped bone still read its
             // frame. Stopping alone is not a move, so the badge keeps its version here.
             f.upperFrame.Set(Quaternions::Identity, {9, 9, 9});
             f.lowerFrame.Set(Quaternions::Identity, {9, 9, 9});
         },
         [](SimulatedFigure& f, const Before& b) {
             ExpectNear(f.upper.Position(), b.upper);
             ExpectNear(f.lower.Position(), b.lower);
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedFigure figure;
        const Before before{figure.upper.Position(), figure.lower.Position(), figure.lower.LocalPosition(),
                            figure.lower.LocalRotation()};
        const uint64_t badgeVersion = figure.badge.Version();
        c.change(figure);
        c.expect(figure, before);
        for (Transform* t : figure.All()) ExpectWorldPoseIsCurrent(*t);
        // Asked after all the reads above, so it also shows that reading a pose does not end the
        // following.
        EXPECT_EQ(figure.upper.FollowsSimulatedFrame(), c.following);
        EXPECT_EQ(figure.lower.FollowsSimulatedFrame(), c.following);
        // The badge has no frame of its own. Its version tells whether a move of upper, by frame
        // or by code, reaches an ordinary child.
        if (c.badgeMoves)
            EXPECT_GT(figure.badge.Version(), badgeVersion);
        else
            EXPECT_EQ(figure.badge.Version(), badgeVersion);
    }
}
