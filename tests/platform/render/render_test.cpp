// The renderer without a window: the null backend's frame loop, what a frame gathers (order,
// shadows), pointer mapping and frame pacing.
#include "platform/render/render.h"

#include <gtest/gtest.h>

#include "app/scenes/demo_scene.h"
#include "platform/device/frame_pacer.h"
#include "platform/device/screen.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "support/engine_fixture.h"

namespace {

class NullRenderTest : public EngineTest {
protected:
    RenderSystem render;
};

MaterialPtr Paint(Color c, int queue = 2000) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->renderQueue = queue;
    return m;
}

TEST_F(NullRenderTest, RunsAThousandFramesOfTheDemoSceneWithNoWindow) {
    engine.LoadScene([] { BuildDemoScene(); });
    engine.RunFrames(1000, kFrame / 4);
    EXPECT_EQ(render.Stats().framesDrawn, 1000);
    EXPECT_EQ(render.Backend(), RenderBackendKind::Null);
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    const RenderFrame& frame = render.LastFrame();
    EXPECT_EQ(frame.meshes.size(), 7u);  // ground, three bodies, three props
    EXPECT_EQ(frame.ui.size(), 5u);      // bar, gauge, title, button, label
    EXPECT_GT(frame.effects.size(), 0u);
    EXPECT_EQ(frame.skyTop, kDemoSkyTop);
    EXPECT_EQ(frame.width, Screen::Width());
}

TEST_F(NullRenderTest, ScreenshotIsRefusedWithAReasonBecauseNothingIsDrawn) {
    engine.Step(kFrame);
    EXPECT_FALSE(render.SaveScreenshot(::testing::TempDir() + "/none.png"));
    EXPECT_TRUE(log.Contains(LogType::Error, "draws no pixels"));
}

TEST_F(NullRenderTest, MeshesAreDrawnInQueueOrderThenCreationOrder) {
    auto add = [](const char* name, int queue) {
        GameObject& go = GameObject::Create(name);
        go.AddComponent<BoxCollider>();
        go.AddComponent<Renderer>({.materials = {Paint(Color::White(), queue)}});
    };
    add("glass", 3000);
    add("first solid", 2000);
    add("background", 1000);
    add("second solid", 2000);
    engine.Step(kFrame);
    std::vector<int> queues;
    for (const MeshDraw& d : render.LastFrame().meshes) queues.push_back(d.queue);
    EXPECT_EQ(queues, (std::vector<int>{1000, 2000, 2000, 3000}));
}

TEST_F(NullRenderTest, CanvasesDrawBySortingOrderNotCreationOrder) {
    auto canvas = [](int order, Color color) {
        GameObject& go = GameObject::CreateWith<RectTransform>("canvas");
        go.AddComponent<Canvas>().SetSortingOrder(order);
        GameObject& child = GameObject::CreateWith<RectTransform>("image", &go.transform());
        child.AddComponent<Image>().SetColor(color);
    };
    canvas(5, Color::Red());
    canvas(-1, Color::Green());
    canvas(0, Color::Blue());
    engine.Step(kFrame);
    std::vector<int> orders;
    for (const UiDraw& d : render.LastFrame().ui) orders.push_back(d.sortingOrder);
    EXPECT_EQ(orders, (std::vector<int>{-1, 0, 5}));
}

TEST_F(NullRenderTest, BlobShadowFadesWithHeightAboveTheGround) {
    GameObject::Create("ground").AddComponent<PlaneCollider>();
    struct Case {
        float height;
        bool shadow;
    };
    float lastStrength = 1;
    for (Case c : {Case{0.5f, true}, Case{2.0f, true}, Case{3.5f, true}, Case{6.0f, false}}) {
        GameObject& body = GameObject::Create("body");
        body.transform().SetPosition({0, c.height, 0});
        body.AddComponent<SphereCollider>();
        body.AddComponent<Rigidbody>({.isKinematic = true});
        body.AddComponent<Renderer>({.materials = {Paint(Color::White())}});
        engine.Step(kFrame);
        const auto& shadows = render.LastFrame().shadows;
        ASSERT_EQ(shadows.size(), c.shadow ? 1u : 0u) << "at height " << c.height;
        if (c.shadow) {
            EXPECT_FLOAT_EQ(shadows[0].center.y, 0);
            EXPECT_LT(shadows[0].strength, lastStrength) << "at height " << c.height;
            lastStrength = shadows[0].strength;
        }
        DestroyImmediate(&body);
    }
}

TEST_F(NullRenderTest, RendererPartsDrawAtTheirBonesWithTheirSlotAndFollowAMaterialSwap) {
    GameObject& figure = GameObject::Create("figure");
    GameObject& torso = GameObject::Create("torso", &figure.transform());
    torso.transform().SetLocalPosition({0, 1, 0});
    torso.AddComponent<CapsuleCollider>();
    GameObject& head = GameObject::Create("head", &torso.transform());
    head.transform().SetLocalPosition({0, 0.8f, 0});
    GameObject& hidden = GameObject::Create("hidden", &figure.transform());
    auto& body = figure.AddComponent<Renderer>(
        {.materials = {Paint(Color::Red()), Paint(Color::Blue())},
         .parts = {{.bone = &torso.transform(), .materialSlot = 1},
                   {.bone = &head.transform(), .mesh = Meshes::Sphere(0.2f), .materialSlot = 0},
                   {.bone = &hidden.transform(), .mesh = Meshes::Sphere(0.2f)}}});
    hidden.SetActive(false);
    engine.Step(kFrame);
    const auto& meshes = render.LastFrame().meshes;
    ASSERT_EQ(meshes.size(), 2u);  // the figure itself has no mesh; the hidden part is skipped
    EXPECT_EQ(meshes[0].color, Color::Blue());
    EXPECT_EQ(meshes[1].color, Color::Red());
    EXPECT_FLOAT_EQ(meshes[1].model[3].y, 1.8f);

    const MaterialPtr grey = Paint({0.5f, 0.5f, 0.5f, 1});
    body.SetMaterials({grey, grey});
    DestroyImmediate(&head);
    engine.Step(kFrame);
    ASSERT_EQ(render.LastFrame().meshes.size(), 1u);
    EXPECT_EQ(render.LastFrame().meshes[0].color, grey->color);
}

TEST(WindowToScreenPoint, FlipsYScalesToTheRenderResolutionAndKeepsToTheWindow) {
    struct Case {
        Vector2 window, windowSize, screen, expected;
    };
    for (const Case& c :
         {Case{{0, 0}, {540, 960}, {540, 960}, {0, 960}}, Case{{540, 960}, {540, 960}, {540, 960}, {540, 0}},
          Case{{270, 240}, {540, 960}, {270, 480}, {135, 360}},
          Case{{100, 100}, {540, 960}, {1080, 1920}, {200, 1720}},
          // Outside the window: the nearest edge.
          Case{{-50, 100}, {540, 960}, {540, 960}, {0, 860}},
          Case{{600, -20}, {540, 960}, {540, 960}, {540, 960}},
          Case{{270, 1500}, {540, 960}, {270, 480}, {135, 0}}}) {
        const Vector2 p = WindowToScreenPoint(c.window, c.windowSize, c.screen);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
    }
}

TEST(FrameWaitSeconds, WaitsOutTheFrameOnlyWithVSyncOffAndATargetRate) {
    struct Case {
        double took;
        int target, vsync;
        double wait;
    };
    for (const Case& c :
         {Case{0.005, 50, 0, 0.015}, Case{0.030, 50, 0, 0}, Case{0.005, 50, 1, 0}, Case{0.005, -1, 0, 0}}) {
        EXPECT_NEAR(FrameWaitSeconds(c.took, c.target, c.vsync), c.wait, 1e-12)
            << c.took << " s at " << c.target << " fps, vsync " << c.vsync;
    }
}

}  // namespace
