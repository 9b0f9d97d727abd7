// The in-field test of a spine: circle, square and polygon edges (both windings, corner
// heights ignored), one report per character, and rest detection only once armed.
#include "game/characters/char_spine_behaviour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/engine_fixture.h"

namespace {

// Places a spine bone in a field, steps the engine and counts the reports it raises. SpineTest
// covers leaving the field: ReportsOut() runs one point through a fresh bone, while the later
// tests move the corners or the bone between frames. RestTest covers coming to rest, using one
// floating body whose speed and arming are set anew for each case. In both, the subscribed
// counters are compared with the state the spine itself shows, IsInField() or OnTheMove.
class SpineTest : public EngineTest {
protected:
    // Makes one object per corner and returns handles to their transforms. Callers pass the vector
    // on by address, so they keep it in a local that outlives the engine steps.
    std::vector<ObjectPtr<Transform>> Corners(const std::vector<Vector3>& at) {
        std::vector<ObjectPtr<Transform>> corners;
        for (const Vector3& p : at) {
            GameObject& corner = GameObject::Create("Corner");
            corner.transform().SetPosition(p);
            corners.emplace_back(&corner.transform());
        }
        return corners;
    }
    // A spine bone standing at `at`: true when its first frame reports it out of the field.
    bool ReportsOut(Vector3 at, FieldShape shape, float radius,
                    const std::vector<ObjectPtr<Transform>>* corners) {
        GameObject& bone = GameObject::Create("Spine");
        bone.transform().SetPosition(at);
        bone.AddComponent<SphereCollider>({.radius = 0.1f});
        // Kinematic, so that gravity cannot move the bone off the point under test.
        bone.AddComponent<Rigidbody>({.isKinematic = true});
        auto& spine = bone.AddComponent<CharSpineBehaviour>();
        int outs = 0;
        spine.SpineOutOfField.Subscribe([&] { ++outs; });
        spine.SetFieldRadius(shape, radius, corners);
        engine.Step(kFrame);
        // The second frame would expose a repeated report, which the check below limits to one.
        engine.Step(kFrame);
        EXPECT_LE(outs, 1);
        EXPECT_EQ(spine.IsInField(), outs == 0);
        Destroy(bone);
        // Lets the destroyed bone go before the next case places its own.
        engine.Step(kFrame);
        return outs == 1;
    }
};

struct PointCase {
    Vector3 at;
    bool out;
};

// The points near the diagonal bracket the edge. The radius squared is 76.5625: (-6.18, 6.19)
// gives about 76.51 and is inside, (-6.2, 6.19) gives about 76.76 and is out. Heights of 40 and -3
// change nothing.
TEST_F(SpineTest, CircleBoundaryIsInsideAndHeightNeverMatters) {
    for (const PointCase& c :
         {PointCase{{8.75f, 2, 0}, false}, PointCase{{8.76f, 0, 0}, true}, PointCase{{0, 40, -8.75f}, false},
          PointCase{{-6.18f, -3, 6.18f}, false}, PointCase{{-6.18f, 0, 6.19f}, false},
          PointCase{{-6.2f, 0, 6.19f}, true}, PointCase{{6.2f, 0, 6.2f}, true}})
        EXPECT_EQ(ReportsOut(c.at, FieldShape::Circle, 8.75f, nullptr), c.out)
            << "at " << c.at.x << ", " << c.at.y << ", " << c.at.z;
}

// The radius is half the side, so the field spans -5 to 5 on x and z. The corner (5, -5) is inside
// although it lies about 7.07 from the centre, which a circle of radius 5 would reject.
TEST_F(SpineTest, SquareBoundaryIsInside) {
    for (const PointCase& c :
         {PointCase{{5, 0, -5}, false}, PointCase{{5.01f, 0, 0}, true}, PointCase{{0, 0, -5.01f}, true},
          PointCase{{-4.99f, 9, 4.99f}, false}, PointCase{{6.5f, 0, 0}, true}})
        EXPECT_EQ(ReportsOut(c.at, FieldShape::Square, 5, nullptr), c.out)
            << "at " << c.at.x << ", " << c.at.y << ", " << c.at.z;
}

// A point on an edge's line is outside; the corners may be listed either way round and at
// any height.
TEST_F(SpineTest, TriangleIsStrictAtItsEdgesInBothWindings) {
    // The slanted edge is the line x + z = 10: (4.9, 4.9) sums to 9.8 and is inside, (5, 5) lies
    // on it and is out, (6, 6) is beyond it. (11, 0) lies on the line of the bottom edge, past its
    // end.
    const std::vector<PointCase> cases = {
        {{2, 0, 2}, false}, {{6, 0, 6}, true},        {{5, 0, 0}, true},
        {{0, 0, 5}, true},  {{5, 0, 5}, true},        {{0.1f, 3, 0.1f}, false},
        {{-1, 0, 1}, true}, {{4.9f, 0, 4.9f}, false}, {{11, 0, 0}, true}};
    // The first two list the same triangle in opposite order and the third changes only heights,
    // so one set of expected results holds for all three. The radius passed with them is 0, as a
    // polygon does not use it.
    const std::vector<std::pair<std::string, std::vector<Vector3>>> windings = {
        {"one way", {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}},
        {"the other way", {{0, 0, 10}, {10, 0, 0}, {0, 0, 0}}},
        {"raised corners", {{0, 4, 0}, {10, -2, 0}, {0, 1, 10}}},
    };
    for (const auto& [name, at] : windings) {
        const auto corners = Corners(at);
        for (const PointCase& c : cases)
            EXPECT_EQ(ReportsOut(c.at, FieldShape::NGon, 0, &corners), c.out)
                << name << ", at " << c.at.x << ", " << c.at.z;
    }
}

// Corners in a line leave the average point on an edge's line: that edge accepts nothing.
TEST_F(SpineTest, DegeneratePolygonAcceptsNoPoint) {
    // The average is (5, 0, 0), which lies on the line through all the corners. The second point,
    // one unit off that line, is rejected as well.
    const auto inLine = Corners({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    EXPECT_TRUE(ReportsOut({5, 0, 0}, FieldShape::NGon, 0, &inLine));
    EXPECT_TRUE(ReportsOut({5, 0, 1}, FieldShape::NGon, 0, &inLine));
    // An empty corner list and a null one both count as a field that contains nothing.
    const std::vector<ObjectPtr<Transform>> none;
    EXPECT_TRUE(ReportsOut({0, 0, 0}, FieldShape::NGon, 0, &none));
    EXPECT_TRUE(ReportsOut({0, 0, 0}, FieldShape::NGon, 0, nullptr));
}

TEST_F(SpineTest, CornersThatMoveMoveTheField) {
    const auto corners = Corners({{0, 0, 0}, {10, 0, 0}, {0, 0, 10}});
    GameObject& bone = GameObject::Create("Spine");
    bone.transform().SetPosition({2, 0, 2});
    auto& spine = bone.AddComponent<CharSpineBehaviour>();
    int outs = 0;
    spine.SpineOutOfField.Subscribe([&] { ++outs; });
    spine.SetFieldRadius(FieldShape::NGon, 0, &corners);
    engine.Step(kFrame);
    EXPECT_EQ(outs, 0);
    // The shift moves the left edge from x = 0 to x = 5 and leaves the bone at x = 2 outside.
    // SetFieldRadius is not called again, so the corners' positions must be read afresh as frames
    // run.
    for (const auto& c : corners) c->SetPosition(c->Position() + Vector3{5, 0, 0});
    engine.Step(kFrame);
    EXPECT_EQ(outs, 1);
}

TEST_F(SpineTest, NoTestRunsBeforeTheFieldIsSetNorAfterTheSpineLeft) {
    GameObject& bone = GameObject::Create("Spine");
    bone.transform().SetPosition({100, 0, 0});
    auto& spine = bone.AddComponent<CharSpineBehaviour>();
    int outs = 0;
    spine.SpineOutOfField.Subscribe([&] { ++outs; });
    // The bone is already far away, but without a field there is nothing to leave.
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(outs, 0);
    spine.SetFieldRadius(FieldShape::Circle, 5, nullptr);
    engine.RunFrames(3, kFrame);
    // Coming back does not undo the report: the second departure raises no new one, and
    // IsInField() stays false.
    bone.transform().SetPosition({0, 0, 0});
    engine.RunFrames(2, kFrame);
    bone.transform().SetPosition({100, 0, 0});
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(outs, 1);
    EXPECT_FALSE(spine.IsInField());
}

// A floating body (no gravity, no drag) keeps the speed it is given.
class RestTest : public EngineTest {
protected:
    void SetUp() override {
        bone.AddComponent<SphereCollider>({.radius = 0.1f});
        body = &bone.AddComponent<Rigidbody>({.useGravity = false, .drag = 0, .angularDrag = 0});
        spine = &bone.AddComponent<CharSpineBehaviour>();
        spine->FallStopped.Subscribe([this] { ++stops; });
        // Wide enough that the drift never matters: at 0.06 units a second, three frames cover
        // about 0.003 units.
        spine->SetFieldRadius(FieldShape::Circle, 1000, nullptr);
    }
    GameObject& bone = GameObject::Create("Spine");
    Rigidbody* body = nullptr;
    CharSpineBehaviour* spine = nullptr;
    int stops = 0;
};

TEST_F(RestTest, RestIsReportedOnlyWhileArmedAndBelowTheRestSpeed) {
    struct Case {
        float speed;
        bool armed;
        bool stops;
    };
    // The limit is strict: 0.05 does not count as rest, 0.049 does. A body standing still without
    // being armed reports nothing.
    for (const Case& c : {Case{0, false, false}, Case{0.06f, true, false}, Case{0.05f, true, false},
                          Case{0.049f, true, true}, Case{0, true, true}}) {
        // The body and spine are shared by the cases, so the count, speed and arming are all set
        // again; a report in an earlier case would have disarmed the spine.
        stops = 0;
        body->SetVelocity({c.speed, 0, 0});
        spine->OnTheMove = c.armed;
        // Three frames also show that rest is reported once, though the body stays slow in all of
        // them.
        engine.RunFrames(3, 1.0 / 60);
        EXPECT_EQ(stops, c.stops ? 1 : 0) << "speed " << c.speed << (c.armed ? " armed" : "");
        // A report clears OnTheMove, while an armed spine that is still too fast stays armed.
        EXPECT_EQ(spine->OnTheMove, c.armed && !c.stops) << "speed " << c.speed;
    }
}

}  // namespace
