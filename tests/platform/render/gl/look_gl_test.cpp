// The look on a real GL context, checked on key pixels: shadows under standing objects, sliced
// sprites keeping their corners, particles fading over their life, outlined text, and the
// crowd's few draw calls. Skipped only when no GL context can be made at all.
#include <gtest/gtest.h>

#include <memory>

#include "app/scenes/crowd_scene.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/render.h"
#include "support/engine_fixture.h"
#include "support/gl_window.h"
#include "support/temp_folder.h"

namespace {

// Each test builds a small scene, renders it with Frame and samples the returned image, except the
// crowd test, which reads the render counters. World points reach the image through the main
// camera, so the scenes sampled with AtWorld call LookAt first; the UI tests sample screen pixels
// directly. Frame also advances the scene, so the number of calls matters where something changes
// over time.
class GlLookTest : public GlWindowTest {
protected:
    TempFolder folder;

    PixelImage Frame() {
        window.Frames(1, kFrame);
        return window.Shown();
    }

    // Projects with the main camera as it stands now, so the image must have been drawn from that
    // same view. Depth is dropped: whatever covers the point on screen is what gets sampled.
    static Color AtWorld(const PixelImage& image, Vector3 world) {
        const Vector3 p = Camera::Main()->WorldToScreenPoint(world);
        return PixelAt(image, {p.x, p.y});
    }
};

float Luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

MaterialPtr Paint(Color c) {
    auto m = std::make_shared<Material>();
    m->color = c;
    return m;
}

void LookAt(Vector3 from, Vector3 to) {
    GameObject& camera = GameObject::Create("Main Camera");
    camera.transform().SetPosition(from);
    // Aims from the current position, so the position has to be set first.
    camera.transform().LookAt(to);
    camera.AddComponent<Camera>();
}

TEST_F(GlLookTest, AStandingObjectCastsAShadowDarkerThanTheLitGroundBesideIt) {
    LookAt({0, 6, -8}, {0, 0, 0});
    GameObject& sun = GameObject::Create("Sun");
    sun.transform().SetEulerAngles({50, 90, 0});
    sun.AddComponent<Light>();
    GameObject& ground = GameObject::Create("Ground");
    ground.AddComponent<PlaneCollider>();
    ground.AddComponent<Renderer>({.materials = {Paint({0.5f, 0.75f, 0.5f, 1})}});
    GameObject& post = GameObject::Create("Post");
    post.transform().SetPosition({0, 1, 0});
    post.AddComponent<BoxCollider>(BoxColliderDefinition{.size = {1, 2, 1}});
    post.AddComponent<Renderer>({.materials = {Paint(Color::White())}});
    const PixelImage image = Frame();

    // The light runs sideways, so the shadow lies beside the post where the camera sees it.
    const Vector3 dir = sun.GetComponent<Light>()->Direction();
    // The spots below need a sideways light: lit mirrors shade in x only, so with a light along Z
    // the two would coincide and comparing them would prove nothing.
    ASSERT_GT(std::abs(dir.x), 3 * std::abs(dir.z));
    // Scaling by -1 / dir.y makes the ray drop exactly 1 unit, from height 1 to the ground. At a
    // pitch of 50 degrees it travels 1 / tan 50, about 0.84 units sideways, which clears the
    // post's half width of 0.5.
    const Vector3 shade = Vector3{0, 1, 0} + dir * (-1.0f / dir.y);  // where the post's middle falls
    const Vector3 lit = Vector3{-shade.x, 0, shade.z};               // the same distance on the sunny side
    const Vector3 open = shade + Vector3{0, 0, 3};                   // behind the shadow's side edge
    const float shadowed = Luminance(AtWorld(image, shade));
    EXPECT_LT(shadowed, Luminance(AtWorld(image, lit)) - 0.15f);
    EXPECT_LT(shadowed, Luminance(AtWorld(image, open)) - 0.15f);
    // The two sunlit spots have to match, which ties the dark spot to the post and not to uneven
    // light across the ground.
    EXPECT_NEAR(Luminance(AtWorld(image, lit)), Luminance(AtWorld(image, open)), 0.05f);
}

// A 48-pixel square: 16-pixel red corners, green edges, a blue middle.
std::shared_ptr<const Sprite> FramedSprite(const std::string& path) {
    // Filling with 255 makes every pixel opaque; the loop writes only red, green and blue.
    PixelImage image{48, 48, std::vector<uint8_t>(48 * 48 * 4, 255)};
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            // Pixel (5, 5) is an edge both ways and turns red, (20, 5) in one way only and turns
            // green, (20, 20) in neither and turns blue.
            const bool edgeX = x < 16 || x >= 32, edgeY = y < 16 || y >= 32;
            uint8_t* p = &image.rgba[static_cast<size_t>(y * 48 + x) * 4];
            p[0] = edgeX && edgeY ? 255 : 0;
            p[1] = edgeX != edgeY ? 255 : 0;
            p[2] = !edgeX && !edgeY ? 255 : 0;
        }
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(WritePng(path, image));
    return std::make_shared<const Sprite>(Sprite{"framed", path, {48, 48}, {16, 16, 16, 16}});
}

TEST_F(GlLookTest, ASlicedSpriteKeepsItsCornersUnscaledAtTwoSizes) {
    const auto sprite = FramedSprite(folder / "framed.png");
    GameObject& canvas = GameObject::CreateWith<RectTransform>("Canvas");
    canvas.AddComponent<Canvas>();
    struct Case {
        Vector2 size, at;  // rect size and its lower left corner, in screen pixels
    };
    // The rects must not overlap: the first covers x 40 to 140 and y 500 to 600, the second x 180
    // to 480 and y 120 to 320.
    const Case cases[] = {{{100, 100}, {40, 500}}, {{300, 200}, {180, 120}}};
    for (const Case& c : cases) {
        GameObject& go = GameObject::CreateWith<RectTransform>("Panel", &canvas.transform());
        auto& rect = static_cast<RectTransform&>(go.transform());
        // With both anchors on one point, the size delta is the full size and not an addition to
        // the parent's.
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetPivot({0, 0});
        rect.SetSizeDelta(c.size);
        rect.SetAnchoredPosition(c.at);
        Image& image = go.AddComponent<Image>();
        image.SetSprite(sprite);
        image.SetType(ImageType::Sliced);
    }
    const PixelImage shot = Frame();
    for (const Case& c : cases) {
        const Vector2 lo = c.at, hi = c.at + c.size;
        // 8 pixels in from each corner is corner; 24 in along an edge is edge at either size.
        for (Vector2 corner : {Vector2{lo.x + 8, lo.y + 8}, Vector2{hi.x - 8, lo.y + 8},
                               Vector2{lo.x + 8, hi.y - 8}, Vector2{hi.x - 8, hi.y - 8}})
            EXPECT_LT(ColorDistance(PixelAt(shot, corner), Color::Red()), 0.1f)
                << c.size.x << " wide, at " << corner.x;
        // The edge samples tell slicing from plain stretching: stretched to 100 pixels, a 16 pixel
        // corner would grow to 33, and to 300 pixels, to 100, so this point would be red.
        EXPECT_LT(ColorDistance(PixelAt(shot, {lo.x + 24, lo.y + 8}), Color::Green()), 0.1f)
            << c.size.x << " wide";
        EXPECT_LT(ColorDistance(PixelAt(shot, {lo.x + 8, lo.y + 24}), Color::Green()), 0.1f)
            << c.size.x << " wide";
        EXPECT_LT(ColorDistance(PixelAt(shot, (lo + hi) * 0.5f), Color::Blue()), 0.1f) << c.size.x << " wide";
    }
}

TEST_F(GlLookTest, AParticleFadesOverItsLife) {
    LookAt({0, 0, -5}, {0, 0, 0});
    GameObject& spark = GameObject::Create("Spark");
    // With no rate and no loop, the single burst is the only source, and zero speed keeps it at
    // the origin where the test samples. The half size of 0.75 leaves the second sample, at 0.6,
    // just inside the edge.
    spark.AddComponent<ParticleSystem>(ParticleSystemDefinition{.duration = 1,
                                                                .loop = false,
                                                                .startLifetime = 1,
                                                                .startSpeed = 0,
                                                                .startSize = 1.5f,
                                                                .startColor = {1, 1, 1, 1},
                                                                .endColor = {1, 1, 1, 0},
                                                                .rateOverTime = 0,
                                                                .bursts = {{0, 1}}});
    // Above any possible luminance, so the first frame passes the comparison.
    float previous = 2;
    // Stops at seven because an eighth frame would reach the end of the lifetime. A straight fade
    // loses 0.125 of alpha per frame, well over the 0.05 asked for, and ends at 0.125.
    for (int frame = 0; frame < 7; ++frame) {
        const PixelImage image = Frame();  // ages 0.125 s to 0.875 s of 1 s
        const float centre = Luminance(AtWorld(image, {0, 0, 0}));
        EXPECT_LT(centre, previous - 0.05f) << "frame " << frame;
        // Soft: dimmer towards its edge than at its middle.
        EXPECT_LT(Luminance(AtWorld(image, {0.6f, 0, 0})), centre) << "frame " << frame;
        previous = centre;
    }
    EXPECT_LT(previous, 0.3f);
}

// Puts the child's lower left corner at the given offset from the parent's, and returns the rect
// so that callers can add a graphic to its object.
RectTransform& Placed(Transform& parent, const char* name, Vector2 at, Vector2 size) {
    GameObject& go = GameObject::CreateWith<RectTransform>(name, &parent);
    auto& rect = static_cast<RectTransform&>(go.transform());
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({0, 0});
    rect.SetPivot({0, 0});
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(at);
    return rect;
}

TEST_F(GlLookTest, OutlinedTextDrawsADarkRimAroundLightGlyphs) {
    GameObject& canvas = GameObject::CreateWith<RectTransform>("Canvas");
    canvas.AddComponent<Canvas>();
    // Mid grey passes neither the yellow nor the dark test below, so the backing adds to no count.
    // It is created before the labels so that they draw over it.
    Placed(canvas.transform(), "Backing", {0, 0}, {1000, 1000})
        .gameObject()
        .AddComponent<Image>()
        .SetColor({0.5f, 0.5f, 0.5f, 1});
    // Returns the label's area in screen pixels, which is where its colours are counted. The two
    // areas span y 600 to 720 and 300 to 420, so neither picks up the other's glyphs.
    const auto label = [&](Vector2 at, bool outlined) {
        Text& text = Placed(canvas.transform(), "Label", at, {400, 120}).gameObject().AddComponent<Text>();
        text.SetText("WIN");
        text.SetFontSize(90);
        text.SetColor({1, 0.9f, 0.2f, 1});
        if (outlined) text.SetOutline(Color::Black(), 4);
        return UiRect{at, at + Vector2{400, 120}};
    };
    const UiRect plain = label({40, 600}, false), outlined = label({40, 300}, true);
    const PixelImage shot = Frame();
    const auto yellow = [](Color c) { return c.r > 0.9f && c.g > 0.8f && c.b < 0.35f; };
    const auto dark = [](Color c) { return c.r < 0.15f && c.g < 0.15f && c.b < 0.15f; };
    EXPECT_GT(CountPixels(shot, plain, yellow), 500);
    EXPECT_GT(CountPixels(shot, outlined, yellow), 300) << "the rim goes under the glyphs, not over them";
    // Smoothed glyph edges lie between yellow and grey, so their red stays at 0.5 or more. Dark
    // pixels in the other label can therefore only come from its outline.
    EXPECT_EQ(CountPixels(shot, plain, dark), 0);
    EXPECT_GT(CountPixels(shot, outlined, dark), 400);
}

TEST_F(GlLookTest, AFortyFigureCrowdCostsAHandfulOfDrawCallsAndShowsItsShadows) {
    BuildCrowdScene();
    // Rendered only to fill the counters; the image is not needed.
    Frame();
    const RenderStats& stats = window->Stats();
    // 40 figures of 11 meshes and 2 more make 442. One call per mesh would far exceed the limit of
    // 40 below, so meshes have to share calls, while the 440 figure meshes still count as shadow
    // casters.
    EXPECT_EQ(stats.meshes, 40u * 11u + 2u);
    EXPECT_LE(stats.worldDrawCalls, 40u);
    EXPECT_GE(stats.shadowCasters, 440u);
}

}  // namespace
