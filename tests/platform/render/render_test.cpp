// The renderer without a window: the null backend's frame loop, what a frame gathers (order,
// shadows), pointer mapping and frame pacing.
#include "platform/render/render.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/scenes/demo_scene.h"
#include "platform/device/frame_pacer.h"
#include "platform/device/screen.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "support/engine_fixture.h"

namespace {

// Builds small scenes, steps the engine so that the render system gathers a frame, and checks the
// gathered lists instead of pixels. Most tests follow that path: create objects and components,
// step, then read meshes, batches, shadow, UI or effects from LastFrame(). A change to the scene
// shows up there after a further step, so a step has to come between a change and its check. The
// last two tests need no engine and run plain functions over tables of numbers.
class NullRenderTest : public EngineTest {
protected:
    // The EngineTest base is built before this member and is still whole when the member is
    // destroyed.
    RenderSystem render;
};

// Makes a new material on each call, so renderers that are to share one must be handed the same
// pointer.
MaterialPtr Paint(Color c, int queue = 2000) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->renderQueue = queue;
    return m;
}

TEST_F(NullRenderTest, RunsAThousandFramesOfTheDemoSceneWithNoWindow) {
    engine.LoadScene([] { BuildDemoScene(); });
    // The frames are a quarter of the usual length, yet each one is drawn: the count below is of
    // frames, not of elapsed time.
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
    // A frame has been gathered by now, so the refusal is about the backend and not about an empty
    // renderer.
    engine.Step(kFrame);
    EXPECT_FALSE(render.SaveScreenshot(::testing::TempDir() + "/none.png"));
    EXPECT_TRUE(log.Contains(LogType::Error, "draws no pixels"));
}

TEST_F(NullRenderTest, MeshesAreDrawnInQueueOrderThenCreationOrder) {
    auto add = [](const char* name, int queue) {
        GameObject& go = GameObject::Create(name);
        // No MeshFilter is added, so the drawn mesh comes from the collider's shape.
        go.AddComponent<BoxCollider>();
        go.AddComponent<Renderer>({.materials = {Paint(Color::White(), queue)}});
    };
    // Creation gives 3000, 2000, 1000, 2000; the frame must hold the same numbers in ascending
    // order, the background first and the glass last.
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
    // Created as 5, -1, 0 and expected as -1, 0, 5: a negative order is valid and draws before
    // zero. Three canvases give three draws, so a canvas adds none of its own beside its image.
    canvas(5, Color::Red());
    canvas(-1, Color::Green());
    canvas(0, Color::Blue());
    engine.Step(kFrame);
    std::vector<int> orders;
    for (const UiDraw& d : render.LastFrame().ui) orders.push_back(d.sortingOrder);
    EXPECT_EQ(orders, (std::vector<int>{-1, 0, 5}));
}

// Two calls make two colliders of equal size, and the batch test relies on such colliders yielding
// the same mesh object. Callers pass y = 0.9, half the capsule's height, to stand a figure on the
// ground.
GameObject& Standing(const char* name, Vector3 at, const MaterialPtr& paint) {
    GameObject& go = GameObject::Create(name);
    go.transform().SetPosition(at);
    go.AddComponent<CapsuleCollider>(CapsuleColliderDefinition{.radius = 0.3f, .height = 1.8f});
    go.AddComponent<Renderer>({.materials = {paint}});
    return go;
}

TEST_F(NullRenderTest, MeshesAlikeDrawAsOneBatchAndFlatOnesCastNoShadow) {
    GameObject& ground = GameObject::Create("ground");
    ground.AddComponent<PlaneCollider>();
    // castShadows is left at its default here, so it is the flat mesh that keeps the ground from
    // casting.
    ground.AddComponent<Renderer>({.materials = {Paint(Color::Green())}});
    const MaterialPtr red = Paint(Color::Red()), blue = Paint(Color::Blue());
    // Colours alternate along the row: i = 0 gives blue, since 0 % 2 is false, and i = 1 gives
    // red. Neighbours of different materials must still land in one batch.
    for (int i = 0; i < 12; ++i)
        Standing("figure", {static_cast<float>(i), 0.9f, 0}, i % 2 ? red : blue);  // two colours, one mesh
    GameObject& box = GameObject::Create("crate");
    box.AddComponent<BoxCollider>();
    box.AddComponent<Renderer>({.materials = {red}, .castShadows = false});
    engine.Step(kFrame);

    const RenderFrame& frame = render.LastFrame();
    ASSERT_EQ(frame.meshes.size(), 14u);
    ASSERT_EQ(frame.batches.size(), 3u) << "the ground, the twelve figures, the crate";
    size_t figures = 0;
    for (const MeshBatch& b : frame.batches) {
        const MeshDraw& head = frame.meshes[b.first];
        // A batch is the range from first to first + count in frame.meshes, and its draws must
        // share one mesh object, compared by pointer.
        for (size_t i = b.first; i < b.first + b.count; ++i) EXPECT_EQ(frame.meshes[i].mesh, head.mesh);
        // No other shape occurs twelve times, so the count identifies the figures' batch without
        // assuming where it falls among the three.
        if (b.count == 12) figures = b.first;
        EXPECT_EQ(head.castsShadow, b.count == 12) << "flat ground and a renderer told not to cast none";
    }
    // Within a batch the figures keep their creation order (and their own colours).
    for (size_t i = figures; i + 1 < figures + 12; ++i)
        EXPECT_LT(frame.meshes[i].order, frame.meshes[i + 1].order);
    // The batch starts with i = 0, which is blue, followed by i = 1, which is red: colour belongs
    // to the draw, not to the batch.
    EXPECT_EQ(frame.meshes[figures].color, Color::Blue());
    EXPECT_EQ(frame.meshes[figures + 1].color, Color::Red());
}

TEST_F(NullRenderTest, TheShadowBoxHoldsEveryCasterAndNoneMeansNoShadowPass) {
    GameObject& sun = GameObject::Create("sun");
    sun.transform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<Light>();
    // There is a light but no mesh yet, so there is nothing to fit a shadow box around and the
    // pass stays off.
    engine.Step(kFrame);
    EXPECT_FALSE(render.LastFrame().shadow.enabled) << "nothing casts";

    const MaterialPtr paint = Paint(Color::White());
    // The figures stand on both sides of the origin and at two heights, so a box fitted to one of
    // them would miss the others.
    for (Vector3 at : {Vector3{-6, 0.9f, -4}, Vector3{5, 0.9f, 7}, Vector3{0, 3.0f, 0}})
        Standing("figure", at, paint);
    engine.Step(kFrame);
    const RenderFrame& frame = render.LastFrame();
    ASSERT_TRUE(frame.shadow.enabled);
    for (const MeshDraw& d : frame.meshes) {
        const auto [lo, hi] = d.mesh->Bounds();
        for (int i = 0; i < 8; ++i) {
            // The low three bits of i choose the low or high side on x, y and z, which covers the
            // box's eight corners. For i = 5, binary 101, the corner is (hi.x, lo.y, hi.z).
            const Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
            // The model matrix takes the corner to the world and the light's matrix takes it to
            // clip space. After the division by w, a point inside the shadow box lies between -1
            // and 1 on all three axes.
            const Vector4 p = frame.shadow.viewProjection * (d.model * Vector4(corner, 1));
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_GE(p[axis] / p.w, -1.0f) << "axis " << axis;
                EXPECT_LE(p[axis] / p.w, 1.0f) << "axis " << axis;
            }
        }
    }
}

TEST_F(NullRenderTest, RendererPartsDrawAtTheirBonesWithTheirSlotAndFollowAMaterialSwap) {
    GameObject& figure = GameObject::Create("figure");
    GameObject& torso = GameObject::Create("torso", &figure.transform());
    torso.transform().SetLocalPosition({0, 1, 0});
    // The first part below names a bone but no mesh, so its shape comes from this collider.
    torso.AddComponent<CapsuleCollider>();
    GameObject& head = GameObject::Create("head", &torso.transform());
    // Local to the torso, so the head's world height is 1 + 0.8 = 1.8, the value looked up below.
    head.transform().SetLocalPosition({0, 0.8f, 0});
    GameObject& hidden = GameObject::Create("hidden", &figure.transform());
    // Part order and slot order are crossed: the first part uses slot 1, blue, and the second slot
    // 0, red. Choosing a material by the part's index would swap the two colours.
    auto& body = figure.AddComponent<Renderer>(
        {.materials = {Paint(Color::Red()), Paint(Color::Blue())},
         .parts = {{.bone = &torso.transform(), .materialSlot = 1},
                   {.bone = &head.transform(), .mesh = Meshes::Sphere(0.2f), .materialSlot = 0},
                   {.bone = &hidden.transform(), .mesh = Meshes::Sphere(0.2f)}}});
    // The part stays in the renderer's list; its inactive bone is what keeps it out of the frame.
    hidden.SetActive(false);
    engine.Step(kFrame);
    const auto& meshes = render.LastFrame().meshes;
    ASSERT_EQ(meshes.size(), 2u);  // the figure itself has no mesh; the hidden part is skipped
    // Solid meshes are grouped by mesh, so find each part by its place.
    const auto at = [&](float y) -> const MeshDraw* {
        // Compares the y of the model matrix's translation column, with a tolerance for the
        // rounding in 1 + 0.8. The result points into the last frame, so it must not be used after
        // the next step.
        for (const MeshDraw& d : render.LastFrame().meshes)
            if (std::abs(d.model[3].y - y) < 1e-5f) return &d;
        return nullptr;
    };
    ASSERT_TRUE(at(1.0f) && at(1.8f));
    EXPECT_EQ(at(1.0f)->color, Color::Blue());
    EXPECT_EQ(at(1.8f)->color, Color::Red());
    EXPECT_TRUE(at(1.0f)->castsShadow);
    EXPECT_LT(at(1.0f)->order, at(1.8f)->order) << "parts in their order, after the renderer's own mesh";

    const MaterialPtr grey = Paint({0.5f, 0.5f, 0.5f, 1});
    body.SetMaterials({grey, grey});
    // The renderer still lists this bone when its object goes. The next frame has to drop the part
    // and not follow the dead transform, which leaves the torso's part alone.
    DestroyImmediate(&head);
    engine.Step(kFrame);
    ASSERT_EQ(render.LastFrame().meshes.size(), 1u);
    EXPECT_EQ(render.LastFrame().meshes[0].color, grey->color);
}

TEST_F(NullRenderTest, TheDrawnMeshFollowsAMeshFilterAddedOrRemovedAndOnlyLiveRenderersDraw) {
    GameObject& go = GameObject::Create("ball");
    go.AddComponent<SphereCollider>();
    Renderer& renderer = go.AddComponent<Renderer>({.materials = {Paint(Color::White())}});
    // Steps the engine before reading, so each call advances the scene by a frame and sees the
    // changes made before it. Null means that nothing was drawn.
    const auto drawn = [&]() -> const Mesh* {
        engine.Step(kFrame);
        const auto& meshes = render.LastFrame().meshes;
        return meshes.empty() ? nullptr : meshes.front().mesh.get();
    };
    const Mesh* sphere = drawn();
    ASSERT_NE(sphere, nullptr);
    // Held in a variable so that the drawn mesh can be compared with this very object.
    const MeshPtr box = Meshes::Box();
    MeshFilter& filter = go.AddComponent<MeshFilter>({.mesh = box});
    // With both a collider and a filter on the object, the filter's mesh wins.
    EXPECT_EQ(drawn(), box.get());
    Destroy(&filter);
    // Destroy, unlike DestroyImmediate, is given a step to take effect before drawn() steps again
    // and reads.
    engine.Step(kFrame);
    EXPECT_EQ(drawn(), sphere) << "back to the collider's shape";

    renderer.SetEnabled(false);
    EXPECT_EQ(drawn(), nullptr);
    renderer.SetEnabled(true);
    go.SetActive(false);
    EXPECT_EQ(drawn(), nullptr);
    go.SetActive(true);
    // The same mesh object returns after the renderer and then the object were switched off and
    // on, not merely an equal shape.
    EXPECT_EQ(drawn(), sphere);
    Destroy(&go);
    engine.Step(kFrame);
    EXPECT_EQ(drawn(), nullptr);
}

// The renderer keeps a frame's draws and their order while the scene keeps its shape, reading
// only poses and colours again. Whatever changes between frames, what it draws is what a fresh
// gathering of the same scene gives.
TEST_F(NullRenderTest, AKeptFrameDrawsWhatAFreshGatheringOfTheSameSceneDraws) {
    // The common starting point of the cases. Members initialise in declaration order, and a
    // child's initialiser uses its parent's transform, so a parent must stay declared above its
    // children. The references name objects that live in the engine's scene; this struct does not
    // destroy them.
    struct Scene {
        MaterialPtr red = Paint(Color::Red()), blue = Paint(Color::Blue());
        GameObject& figure = GameObject::Create("figure");
        GameObject& torso = GameObject::Create("torso", &figure.transform());
        GameObject& head = GameObject::Create("head", &torso.transform());
        GameObject& crate = GameObject::Create("crate");
        // Pointers, because these components do not exist until the constructor body adds them;
        // cases use them to change or destroy the component.
        Renderer* body = nullptr;
        MeshFilter* crateMesh = nullptr;
        GameObject& canvas = GameObject::CreateWith<RectTransform>("canvas");
        GameObject& panel = GameObject::CreateWith<RectTransform>("panel", &canvas.transform());
        GameObject& back = GameObject::CreateWith<RectTransform>("back", &panel.transform());
        GameObject& front = GameObject::CreateWith<RectTransform>("front", &panel.transform());
        // A 3D object under the UI, and one the simulation moves every step.
        GameObject& badge = GameObject::Create("badge", &panel.transform());
        GameObject& ball = GameObject::Create("ball");
        Scene() {
            torso.AddComponent<CapsuleCollider>();
            head.transform().SetLocalPosition({0, 0.8f, 0});
            body = &figure.AddComponent<Renderer>(
                {.materials = {red, blue},
                 .parts = {{.bone = &torso.transform(), .materialSlot = 1},
                           {.bone = &head.transform(), .mesh = Meshes::Sphere(0.2f)}}});
            crate.AddComponent<BoxCollider>();
            // The crate has a collider too, but it draws this filter's mesh, so SetMesh alone
            // changes what is drawn.
            crateMesh = &crate.AddComponent<MeshFilter>({.mesh = Meshes::Box()});
            crate.AddComponent<Renderer>({.materials = {red}});
            canvas.AddComponent<Canvas>();
            back.AddComponent<Image>().SetColor(Color::Green());
            front.AddComponent<Image>().SetColor(Color::Blue());
            // Anchored to opposite corners of the panel, so resizing the panel changes this image
            // as well.
            static_cast<RectTransform&>(front.transform()).SetAnchorMin({0, 0});
            static_cast<RectTransform&>(front.transform()).SetAnchorMax({1, 1});
            badge.AddComponent<MeshFilter>({.mesh = Meshes::Sphere(0.3f)});
            badge.AddComponent<Renderer>({.materials = {blue}});
            ball.transform().SetPosition({-2, 6, 0});
            ball.AddComponent<SphereCollider>();
            ball.AddComponent<Rigidbody>();
            ball.AddComponent<Renderer>({.materials = {red}});
        }
    };
    // One change made between a kept frame and the frame that is checked; the text names the case
    // in a failure.
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
    };
    const Case cases[] = {
        {"nothing", [](Scene&) {}},
        {"a bone moved",
         [](Scene& s) {
             s.torso.transform().SetLocalPosition({0, 2, 1});
         }},
        {"the figure moved, its parts with it",
         [](Scene& s) {
             s.figure.transform().SetPosition({1, 0, 4});
         }},
        {"a body the simulation moves reparented under a moving one",
         [](Scene& s) {
             s.ball.transform().SetParent(&s.crate.transform());
             // The crate moves after the ball is attached, so the new parent and the parent's new
             // pose both reach the same frame.
             s.crate.transform().SetPosition({0, 1, -3});
         }},
        {"a material's colour changed in place", [](Scene& s) { s.blue->color = Color::Green(); }},
        {"a material's queue moved in place", [](Scene& s) { s.red->renderQueue = 3000; }},
        {"a mesh filter given another mesh", [](Scene& s) { s.crateMesh->SetMesh(Meshes::Sphere(1)); }},
        {"the parts set again", [](Scene& s) { s.body->SetParts({{.bone = &s.head.transform()}}); }},
        {"a renderer's materials swapped",
         [](Scene& s) {
             s.body->SetMaterials({s.blue, s.blue});
         }},
        {"shadow casting turned off", [](Scene& s) { s.body->SetCastShadows(false); }},
        {"a part's bone deactivated", [](Scene& s) { s.head.SetActive(false); }},
        {"a renderer destroyed", [](Scene& s) { Destroy(s.body); }},
        {"a renderer added",
         [](Scene& s) {
             Standing("new", {3, 0, 0}, s.blue);
         }},
        {"an image disabled", [](Scene& s) { s.back.GetComponent<Image>()->SetEnabled(false); }},
        // The UI's changes do not gather the 3D scene again; none may hide a change of its own.
        {"an image made and a renderer added",
         [](Scene& s) {
             GameObject::CreateWith<RectTransform>("coin", &s.panel.transform()).AddComponent<Image>();
             Standing("new", {3, 0, 0}, s.blue);
         }},
        {"an image destroyed and a bone moved",
         [](Scene& s) {
             DestroyImmediate(&s.back);
             s.head.transform().SetLocalPosition({0.5f, 1, 0});
         }},
        {"the panel deactivated, the 3D object under it too", [](Scene& s) { s.panel.SetActive(false); }},
        {"the 3D object under the panel destroyed", [](Scene& s) { DestroyImmediate(&s.badge); }},
        {"images reordered", [](Scene& s) { s.front.transform().SetAsFirstSibling(); }},
        {"the panel resized",
         [](Scene& s) {
             static_cast<RectTransform&>(s.panel.transform()).SetSizeDelta({40, 10});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading an empty scene clears the previous case's objects. It has to come before Scene,
        // whose members create theirs in the scene that is loaded.
        engine.LoadScene();
        Scene scene;
        engine.RunFrames(2, kFrame);  // the draws kept from the first frame
        c.change(scene);
        engine.Step(kFrame);
        const RenderFrame& kept = render.LastFrame();
        RenderFrame fresh;
        // An empty RenderFrame has no earlier draws to reuse, so everything is read from the
        // scene. No step runs in between, so both frames see the same poses, and passing the kept
        // frame's size gives the UI the same screen.
        GatherRenderFrame(fresh, kept.width, kept.height);
        // The sizes are asserted first because the loops index both lists. Comparing index by
        // index also checks the order of the draws.
        ASSERT_EQ(kept.meshes.size(), fresh.meshes.size());
        for (size_t i = 0; i < fresh.meshes.size(); ++i) {
            const MeshDraw &a = kept.meshes[i], &b = fresh.meshes[i];
            EXPECT_EQ(a.mesh, b.mesh);
            // Compared exactly and not within a tolerance: a pose left over from the frame before
            // would fail even if it had barely moved.
            EXPECT_EQ(a.model, b.model);
            EXPECT_EQ(a.color, b.color);
            EXPECT_EQ(a.queue, b.queue);
            EXPECT_EQ(a.castsShadow, b.castsShadow);
        }
        EXPECT_EQ(kept.shadow.viewProjection, fresh.shadow.viewProjection);
        ASSERT_EQ(kept.batches.size(), fresh.batches.size());
        for (size_t i = 0; i < fresh.batches.size(); ++i)
            EXPECT_EQ(kept.batches[i].count, fresh.batches[i].count);
        ASSERT_EQ(kept.ui.size(), fresh.ui.size());
        for (size_t i = 0; i < fresh.ui.size(); ++i) {
            EXPECT_EQ(kept.ui[i].color, fresh.ui[i].color);
            EXPECT_EQ(kept.ui[i].origin, fresh.ui[i].origin);
            EXPECT_EQ(kept.ui[i].axisX, fresh.ui[i].axisX);
        }
    }
}

TEST_F(NullRenderTest, ParticlesAndTrailsGatherIntoBatchesOfTheirKind) {
    GameObject& camera = GameObject::Create("camera");
    camera.transform().SetPosition({0, 0, -10});
    camera.AddComponent<Camera>();
    const auto sprite = std::make_shared<const Sprite>(Sprite{"confetti", "confetti.png", {32, 32}});
    const auto emitter = [](const char* name, ParticleSystemDefinition d) {
        // With playing on awake off, the particles come from Emit(3) alone and the vertex counts
        // below are fixed. The definition is passed by value, so the change stays in this call.
        d.playOnAwake = false;
        GameObject::Create(name).AddComponent<ParticleSystem>(d).Emit(3);
    };
    emitter("sparks", {.additive = true});
    emitter("dust", {});
    emitter("more dust", {});
    emitter("confetti", {.sprite = sprite});
    GameObject& comet = GameObject::Create("comet");
    comet.AddComponent<TrailRenderer>();
    // A trail needs movement over time, so the comet goes to x = 0, 1 and 2 with a step after
    // each. The particles emitted earlier must still be alive in the last of these frames.
    for (int i = 0; i < 3; ++i) {
        comet.transform().SetPosition({static_cast<float>(i), 0, 0});
        engine.Step(kFrame);
    }
    const RenderFrame& frame = render.LastFrame();
    using Kind = EffectBatch::Kind;
    struct Expected {
        Kind kind;
        bool additive, sprite;
        size_t vertices;
    };
    // A particle takes 6 vertices, so 3 particles give 18, and the two dust systems together give
    // 6 * 6 = 36. Zero marks a count that is not fixed in advance: the ribbon just has to be
    // non-empty.
    const std::vector<Expected> expected = {
        {Kind::SoftParticle, true, false, 18},
        {Kind::SoftParticle, false, false, 36},  // alike systems share one
        {Kind::SpriteParticle, false, true, 18},
        {Kind::Ribbon, false, false, 0}};
    ASSERT_EQ(frame.effectBatches.size(), expected.size());
    // Where the next batch has to start. The batches must cover the effects list with no gap or
    // overlap: they begin at 0, 18, 54 and 72, and the last one ends at effects.size().
    size_t next = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const EffectBatch& b = frame.effectBatches[i];
        EXPECT_EQ(b.kind, expected[i].kind) << i;
        EXPECT_EQ(b.additive, expected[i].additive) << i;
        EXPECT_EQ(b.sprite != nullptr, expected[i].sprite) << i;
        if (expected[i].vertices) {
            EXPECT_EQ(b.count, expected[i].vertices) << i;
        }
        EXPECT_EQ(b.first, next) << i;
        next = b.first + b.count;
    }
    EXPECT_GT(frame.effectBatches.back().count, 0u);
    EXPECT_EQ(next, frame.effects.size());
}

TEST(WindowToScreenPoint, FlipsYScalesToTheRenderResolutionAndKeepsToTheWindow) {
    struct Case {
        Vector2 window, windowSize, screen, expected;
    };
    // Window y grows downwards and screen y upwards. For (270, 240) in a 540 x 960 window on a 270
    // x 480 screen, x is 270 * 270 / 540 = 135 and y is (960 - 240) * 480 / 960 = 360. Points
    // outside are pulled to the edge before that: (600, -20) counts as (540, 0) and gives (540,
    // 960).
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
    // At 50 frames a second a frame lasts 0.020 s, so 0.005 s of work leaves 0.015 s to wait. Work
    // of 0.030 s overruns the frame and gives zero, not a negative wait. A target of -1 sets no
    // rate, so there is nothing to wait for.
    for (const Case& c :
         {Case{0.005, 50, 0, 0.015}, Case{0.030, 50, 0, 0}, Case{0.005, 50, 1, 0}, Case{0.005, -1, 0, 0}}) {
        EXPECT_NEAR(FrameWaitSeconds(c.took, c.target, c.vsync), c.wait, 1e-12)
            << c.took << " s at " << c.target << " fps, vsync " << c.vsync;
    }
}

}  // namespace
