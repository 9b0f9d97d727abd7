// The gameplay camera frames the level's whole field: at every screen shape from a tall phone
// to a landscape window, and for discs, squares and polygons small and large, the field with
// the margin knocked-out characters fly through, and a figure standing on its edge, all show
// inside the view the HUD leaves for the field, as large as that view allows.
#include "game/scene/field_camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/level_behaviour.h"
#include "game/screens/hud_layout.h"
#include "platform/animation/camera_rig.h"
#include "platform/render/camera.h"
#include "support/engine_fixture.h"

namespace {

// One field to frame. Circles and squares use `radius`, where a square's is half its side;
// polygons use `corners` and pass a radius of 0.
struct Field {
    std::string name;
    FieldShape shape;
    float radius;
    std::vector<Vector3> corners{};
};

// The outline `margin` out from a convex polygon: its edges pushed out, round arcs at its corners.
std::vector<Vector3> Widened(const std::vector<Vector3>& corners, float margin, float height) {
    std::vector<Vector3> points;
    const size_t n = corners.size();
    // The mean of the corners lies inside a convex polygon, which is all that is needed to tell
    // outward from inward.
    Vector3 centre{0, 0, 0};
    for (const Vector3& c : corners) centre += c / static_cast<float>(n);
    // The outward unit normal of the edge from corner i to the next. The edge is turned a quarter,
    // then flipped if it faces the centre, so the corners may wind either way. From (-5, -5) to
    // (5, -5) it gives (0, -1) in x and z, away from a centre at the origin.
    const auto normal = [&](size_t i) {
        const Vector3 a = corners[i], b = corners[(i + 1) % n];
        Vector3 out = glm::normalize(Vector3{b.z - a.z, 0, a.x - b.x});
        return glm::dot(out, a - centre) < 0 ? -out : out;
    };
    for (size_t i = 0; i < n; ++i) {
        // Adding n before taking 1 away keeps the index from wrapping below zero at corner 0, as
        // size_t is unsigned.
        const Vector3 a = corners[i], b = corners[(i + 1) % n], out = normal(i),
                      before = normal((i + n - 1) % n);
        // Rounding in the steps of 0.1 may skip t = 1, but no point is lost: the next corner's arc
        // starts exactly where this pushed-out edge ends.
        for (float t = 0; t <= 1; t += 0.1f) points.push_back(a + (b - a) * t + out * margin);
        // Blends from the previous edge's normal to this one's. Normalizing puts each point
        // exactly `margin` from the corner; without it the arc would sag inward.
        for (float t = 0; t <= 1; t += 0.1f)
            points.push_back(a + glm::normalize(before + (out - before) * t) * margin);
    }
    // Set last, because the normals and offsets above are worked out flat on the ground.
    for (Vector3& p : points) p.y = height;
    return points;
}

// What must show: the ground `kKnockOutMargin` beyond the edge, and a figure's head on the edge.
std::vector<Vector3> MustShow(const Field& f) {
    std::vector<Vector3> points, edge;
    if (f.shape == FieldShape::Circle) {
        // 96 directions, 3.75 degrees apart, each giving a point on the ground beyond the edge and
        // one 1.8 up on the edge itself.
        for (int i = 0; i < 96; ++i) {
            const float a = glm::two_pi<float>() * static_cast<float>(i) / 96;
            points.push_back(
                {std::cos(a) * (f.radius + kKnockOutMargin), 0, std::sin(a) * (f.radius + kKnockOutMargin)});
            points.push_back({std::cos(a) * f.radius, 1.8f, std::sin(a) * f.radius});
        }
        return points;
    }
    const std::vector<Vector3> corners = f.shape == FieldShape::Square
                                             ? std::vector<Vector3>{{-f.radius, 0, -f.radius},
                                                                    {f.radius, 0, -f.radius},
                                                                    {f.radius, 0, f.radius},
                                                                    {-f.radius, 0, f.radius}}
                                             : f.corners;
    points = Widened(corners, kKnockOutMargin, 0);
    // With a margin of 0 the outline is the polygon's own edge, sampled along its length and
    // raised to head height.
    edge = Widened(corners, 0, 1.8f);
    points.insert(points.end(), edge.begin(), edge.end());
    return points;
}

// Builds a camera and a separate rig that carries the framing. The test never places the camera
// itself; it only reads where points land after a frame.
class FieldCameraTest : public EngineTest {
protected:
    Camera* camera = nullptr;
    FieldCamera* framing = nullptr;

    void SetUp() override {
        GameObject& cam = GameObject::Create("Main Camera");
        camera = &cam.AddComponent<Camera>();
        cam.AddComponent<CameraBrain>();
        GameObject& rig = GameObject::Create("Gameplay Camera");
        rig.AddComponent<VirtualCamera>();
        framing = &rig.AddComponent<FieldCamera>();
    }
};

}  // namespace

TEST_F(FieldCameraTest, EveryFieldWithItsMarginFitsTheFieldViewAtEveryScreenShape) {
    // Width over height runs from about 0.46 on the tall phones to 1.78 in the widest window.
    const std::vector<Vector2> screens{{360, 780}, {1080, 2340}, {540, 960},  {768, 1024},
                                       {800, 800}, {1024, 768},  {1280, 800}, {1280, 720}};
    const std::vector<Field> fields{
        {"small disc", FieldShape::Circle, 4},
        {"disc", FieldShape::Circle, 8},
        {"large disc", FieldShape::Circle, 12},
        {"small square", FieldShape::Square, 5},
        {"large square", FieldShape::Square, 10},
        {"hexagon",
         FieldShape::NGon,
         0,
         {{8, 0, 0}, {4, 0, 7}, {-4, 0, 7}, {-8, 0, 0}, {-4, 0, -7}, {4, 0, -7}}},
        // Long, thin and off the origin.
        {"sliver", FieldShape::NGon, 0, {{13, 0, 1}, {4, 0, 5}, {-9, 0, 3}, {-7, 0, -1}, {3, 0, -2}}},
    };
    for (const Field& f : fields) {
        // Handles to the corner objects, kept so that they can be destroyed after the field. Discs
        // and squares have none.
        std::vector<ObjectPtr<GameObject>> made;
        std::vector<Transform*> corners;
        for (const Vector3& c : f.corners) {
            made.emplace_back(&GameObject::Create("Corner"));
            made.back()->transform().SetPosition(c);
            corners.push_back(&made.back()->transform());
        }
        GameObject& level = GameObject::Create("Field");
        level.AddComponent<FieldController>(
            {.fieldShape = f.shape, .fieldRadius = f.radius, .nGonCorners = corners});
        // Raised by hand, as no LevelBehaviour exists here, and only once the field is there to be
        // found.
        LevelBehaviour::Started.Raise();
        const std::vector<Vector3> points = MustShow(f);
        for (const Vector2 screen : screens) {
            SCOPED_TRACE(f.name + " at " + std::to_string(static_cast<int>(screen.x)) + "x" +
                         std::to_string(static_cast<int>(screen.y)));
            // The canvas and the camera must agree on the size before the frame runs, or the HUD's
            // view and the projected points would belong to different screens.
            Canvas::SetScreenSize(screen);
            camera->SetPixelSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
            engine.Step(kFrame);
            const UiRect view = LayOutHud(screen).field;
            // Starts inside out, so that the first point sets both bounds.
            UiRect shown{{1e9f, 1e9f}, {-1e9f, -1e9f}};
            for (const Vector3& p : points) {
                const Vector3 s = camera->WorldToScreenPoint(p);
                // A point behind the camera has no meaningful place on the screen and would spoil
                // the bounds, so the test stops.
                ASSERT_GT(s.z, 0) << "in front of the camera";
                shown.min = glm::min(shown.min, Vector2{s.x, s.y});
                shown.max = glm::max(shown.max, Vector2{s.x, s.y});
            }
            // One pixel of slack on each side for rounding.
            EXPECT_GE(shown.min.x, view.min.x - 1);
            EXPECT_GE(shown.min.y, view.min.y - 1);
            EXPECT_LE(shown.max.x, view.max.x + 1);
            EXPECT_LE(shown.max.y, view.max.y + 1);
            // Fitting the view proves nothing unless the view itself lies on the screen.
            EXPECT_TRUE(view.min.x >= 0 && view.min.y >= 0 && view.max.x <= screen.x &&
                        view.max.y <= screen.y);
            // As large as it fits: it fills the view across or up.
            const Vector2 fill = shown.Size() / view.Size();
            // Only the tighter direction has to be filled, since field and view rarely share
            // proportions: 0.95 by 0.6 passes, 0.9 by 0.9 does not.
            EXPECT_GT(std::max(fill.x, fill.y), 0.93f) << fill.x << " x " << fill.y;
        }
        // The field and its corners go, and a frame runs, before the next field is made, so that
        // each round is framed on its own.
        Destroy(level);
        for (auto& c : made) Destroy(*c);
        engine.Step(kFrame);
    }
}
