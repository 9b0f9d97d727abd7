// The camera's ray through a screen point, and the main camera.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/camera.h"
#include "support/engine_fixture.h"

namespace {

// Checks a camera's mapping between pixels and the world against hand-worked trigonometry, and
// which camera counts as the main one. The ray test casts each ray onto a ground plane on its own
// layer, compares the hit with the expected point, then projects the hit back to its pixel.
// MakeCamera gives both tests the same pose, and the expected numbers depend on its height, pitch
// and field of view.
constexpr int kGround = 8;

// 10 up and 10 back from the origin, looking down at it at 45 degrees.
Camera& MakeCamera() {
    auto& go = GameObject::Create("Main Camera");
    go.transform().SetPositionAndRotation({0, 10, -10}, Quaternions::Euler(45, 0, 0));
    return go.AddComponent<Camera>({.fieldOfView = 60, .pixelWidth = 1080, .pixelHeight = 1920});
}

}  // namespace

TEST_F(EngineTest, ScreenPointRayLandsWhereTheGeometrySays) {
    auto& ground = GameObject::Create("Ground");
    ground.SetLayer(kGround);
    ground.AddComponent<PlaneCollider>();
    Camera& camera = MakeCamera();

    const float deg = glm::pi<float>() / 180;
    struct Case {
        const char* what;
        Vector3 pixel;
        Vector3 ground;
    };
    // From height 10, a ray at angle a below the horizon covers 10 / tan(a) along z, starting at z
    // = -10. At 15 degrees it lands at about 27.3, at 75 degrees at about -7.3.
    const Case cases[] = {
        {"centre: the point looked at", {540, 960, 0}, {0, 0, 0}},
        // Top and bottom edges are 30 degrees above and below the view axis.
        {"top edge: 15 degrees below the horizon", {540, 1920, 0}, {0, 0, -10 + 10 / std::tan(15 * deg)}},
        {"bottom edge: 75 degrees below the horizon", {540, 0, 0}, {0, 0, -10 + 10 / std::tan(75 * deg)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ray ray = camera.ScreenPointToRay(c.pixel);
        RaycastHit hit;
        ASSERT_TRUE(
            Physics::Raycast(ray, hit, std::numeric_limits<float>::infinity(), LayerMask::Of({kGround})));
        EXPECT_NEAR(hit.point.x, c.ground.x, 1e-3f);
        EXPECT_NEAR(hit.point.y, 0, 1e-4f);
        EXPECT_NEAR(hit.point.z, c.ground.z, 1e-3f);
        // A slanted ray meets the near plane farther out than 0.3, by 1 / cos of its angle to the
        // view axis: about 0.346 for the 30 degrees at the edges.
        EXPECT_NEAR(glm::length(ray.origin - camera.transform().Position()),
                    0.3f / std::cos(std::acos(glm::dot(ray.direction, camera.transform().Forward()))), 1e-4f)
            << "starts on the near plane";
        const Vector3 back = camera.WorldToScreenPoint(hit.point);
        EXPECT_NEAR(back.x, c.pixel.x, 0.05f);
        EXPECT_NEAR(back.y, c.pixel.y, 0.05f);
    }
    // Tilted up, the top of the screen shows sky.
    camera.transform().SetRotation(Quaternions::Euler(-10, 0, 0));
    // The axis now points 10 degrees up and the top edge adds 30, so the ray climbs and cannot
    // meet the plane.
    EXPECT_FALSE(Physics::Raycast(camera.ScreenPointToRay({540, 1920, 0}),
                                  std::numeric_limits<float>::infinity(), LayerMask::Of({kGround})));
}

TEST_F(EngineTest, MainCameraIsTheFirstActiveCameraMarkedMain) {
    EXPECT_EQ(Camera::Main(), nullptr);
    auto& overlay = GameObject::Create("Overlay").AddComponent<Camera>({.isMain = false});
    Camera& first = MakeCamera();
    Camera& second = MakeCamera();
    EXPECT_EQ(Camera::Main(), &first);
    first.gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), &second);
    // The overlay was created before the second camera, so once marked it wins although the second
    // is still active.
    overlay.SetIsMain(true);
    EXPECT_EQ(Camera::Main(), &overlay);
}
