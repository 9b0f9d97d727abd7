// The in-game screen at every shape from a tall phone to a landscape window, as laid out in the
// game's own scene: the HUD's parts stay on screen and apart, clear of the field and its
// knock-out margin; each held weapon keeps to its corner however it aims; and no thrown
// projectile crosses a part of the HUD on its way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/scene/field_framing.h"
#include "game/support/game_fixture.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_controller.h"
#include "platform/core/engine.h"
#include "platform/device/screen.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/mesh.h"

namespace {

constexpr float kHalfSide = 10;  // the widest field a level may bring in this game's content
// Width to height runs from 0.46 to 1.78. The first two have the same shape, the second at three
// times the size, so a layout that depends on the pixel count and not on the shape shows up.
const std::vector<Vector2> kScreens{{360, 780}, {1080, 2340}, {540, 960},  {768, 1024},
                                    {800, 800}, {1024, 768},  {1280, 800}, {1280, 720}};

std::string Name(Vector2 s) {
    return std::to_string(static_cast<int>(s.x)) + "x" + std::to_string(static_cast<int>(s.y));
}

// Taking the min and max per axis lets a rect be built up point by point, starting from kNothing.
UiRect Grow(UiRect r, Vector2 p) {
    r.min = glm::min(r.min, p), r.max = glm::max(r.max, p);
    return r;
}
// Inside out on purpose: the first point given to Grow becomes both corners. Until then min is
// greater than max, which is how a caller can tell that nothing was added; its Area is 0 and it
// overlaps nothing.
constexpr UiRect kNothing{{1e9f, 1e9f}, {-1e9f, -1e9f}};

// Rects must share more than half a pixel on both axes, so neighbours that touch or are off by
// rounding count as apart. With one ending at 100, a start at 99.6 is no overlap, a start at 99
// is.
bool Overlap(const UiRect& a, const UiRect& b) {
    return std::min(a.max.x, b.max.x) > std::max(a.min.x, b.min.x) + 0.5f &&
           std::min(a.max.y, b.max.y) > std::max(a.min.y, b.min.y) + 0.5f;
}
// The same half pixel of slack outwards: an edge at -0.4 is still within a rect that starts at 0,
// one at -0.6 is not.
bool Within(const UiRect& inner, const UiRect& outer) {
    return inner.min.x >= outer.min.x - 0.5f && inner.min.y >= outer.min.y - 0.5f &&
           inner.max.x <= outer.max.x + 0.5f && inner.max.y <= outer.max.y + 0.5f;
}
// Each side is clamped before multiplying. The intersection of two rects that are apart on both
// axes has two negative sides, and -3 times -4 would otherwise pass for an area of 12.
float Area(const UiRect& r) { return std::max(0.0f, r.Size().x) * std::max(0.0f, r.Size().y); }

// A UI rect on the screen, in pixels.
UiRect OnScreen(const Transform* t) {
    // The cast gives null for a plain transform and for a null pointer alike, so both end as
    // kNothing.
    const auto* rect = dynamic_cast<const RectTransform*>(t);
    if (!rect) return kNothing;
    const UiRect r = rect->Rect();
    // Two opposite corners are enough for a rect that isn't rotated; the min and max below put
    // them in order if a scale mirrors it. Whether the object is active plays no part.
    const Vector3 a = rect->TransformPoint({r.min, 0}), b = rect->TransformPoint({r.max, 0});
    return {glm::min(Vector2{a}, Vector2{b}), glm::max(Vector2{a}, Vector2{b})};
}

// What the renderers under `root` draw, on the screen.
UiRect Drawn(const GameObject& root) {
    UiRect shown = kNothing;
    for (const Renderer* r : root.GetComponentsInChildren<Renderer>()) {
        const MeshPtr& mesh = r->DrawnMesh();
        if (!mesh || !r->IsActiveAndEnabled()) continue;
        const auto& [lo, hi] = mesh->Bounds();
        const Matrix4x4 model = r->transform().LocalToWorldMatrix();
        // The bits of i pick the box's corners: i = 5 takes the high x, the low y and the high z.
        // For a mesh in front of the camera the rect around the eight projected corners may be
        // larger than the drawn shape, but not smaller.
        for (int i = 0; i < 8; ++i) {
            const Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
            const Vector3 s = Camera::Main()->WorldToScreenPoint(Vector3(model * Vector4(corner, 1)));
            shown = Grow(shown, {s.x, s.y});
        }
    }
    return shown;
}

// Boots a level with the widest field and opens six weapons. Rects and points are pixel values of
// the moment, so the tests call Resize first and then gather the parts, the field and the finger
// positions anew.
class HudLayoutTest : public GameTest {
protected:
    // A copy of where the part was when measured; it doesn't follow a later Resize.
    struct Part {
        const char* name;
        UiRect rect;
    };

    void SetUp() override {
        GameTest::SetUp();
        LevelDefinition level;
        level.layout.shape = FieldShape::Square;
        level.layout.radius = kHalfSide;
        level.layout.characters = {{{0, 0, -3}}};  // out of the blasts' way: the level goes on
        const std::string path = "Levels/Level_Wide";
        // The list names the level "Wide", which the game completes with its path prefix, so this
        // path has to end in the same name. Both assets must be registered before Boot loads them.
        Resources::Register<LevelAsset>(path, LevelAssets::FromDefinition(path, level));
        const std::string list = "Levels/WideList";
        Resources::Register<TextAsset>(
            list, std::make_shared<TextAsset>(TextAsset{list, R"({"levels": ["Wide"]})"}));
        Boot({.levelList = list});
        ASSERT_TRUE(WaitForPlay());
        // -1 is the count without end. The 40 of the others leaves room for the projectile test,
        // which waits for a shot at four targets on two screens, at least 8 for each weapon.
        PlayerData::Instance().SetOpenWeapons({{1, -1}, {2, 40}, {3, 40}, {4, 40}, {5, 40}, {6, 40}});
    }
    void TearDown() override {
        // The screen's size is static and would outlive the test, so the next one would start at
        // the last shape tried.
        Screen::SetResolution(540, 960, false);
        GameTest::TearDown();
    }

    void Resize(Vector2 screen) {
        Screen::SetResolution(static_cast<int>(screen.x), static_cast<int>(screen.y), false);
        Run(0.1);  // the screen's size reaches the canvases, then the layout and the camera follow
    }
    // The HUD's parts as placed in the scene.
    std::vector<Part> Parts() const {
        const GamePanels& p = scene.panels;
        // Looked up by tutorial type, so the line is measured whether or not its tutorial is
        // running. The same holds for the other parts: their places are compared, not whether they
        // show just now.
        Transform* tutorialLine =
            scene.tutorials->Tutorials().At(TutorialType::Tap)->transform().Find("TextBand");
        return {{"kills", OnScreen(p.kills)},
                {"level", OnScreen(&p.levelText->transform())},
                {"coins", OnScreen(&p.coins.bar->transform())},
                {"combo", OnScreen(&p.combo->transform())},
                {"praise word", OnScreen(&p.successWords->transform())},
                {"tutorial line", OnScreen(tutorialLine)},
                {"weapon bar", OnScreen(&p.weaponBar.scrollView->transform())},
                {"cooldown disc", OnScreen(&p.weaponBar.cooldown->transform())}};
    }
    // The field with its knock-out margin (round at the corners), on the screen.
    static std::vector<Vector2> FieldOnScreen() {
        std::vector<Vector3> ground;
        const float out = kHalfSide + kKnockOutMargin;
        // Steps of 1.25 from -10 to 10 give 17 points on each of six lines: the margin's four
        // straight sides and the two lines through the centre.
        for (float t = -kHalfSide; t <= kHalfSide; t += 1.25f)
            for (const Vector3& p : {Vector3{t, 0, -out}, Vector3{t, 0, out}, Vector3{-out, 0, t},
                                     Vector3{out, 0, t}, Vector3{t, 0, 0}, Vector3{0, 0, t}})
                ground.push_back(p);
        // Full circles around the four corners, 32 points each; the points that fall inside the
        // field do no harm. A square outer corner would lie 1.41 times the margin away and ask for
        // more room than the rule needs.
        for (float a = 0; a < glm::two_pi<float>(); a += 0.2f)
            for (float x : {-kHalfSide, kHalfSide})
                for (float z : {-kHalfSide, kHalfSide})
                    ground.push_back(Vector3{x, 0, z} +
                                     kKnockOutMargin * Vector3{std::cos(a), 0, std::sin(a)});
        std::vector<Vector2> points;
        for (const Vector3& p : ground) {
            const Vector3 s = Camera::Main()->WorldToScreenPoint(p);
            points.push_back({s.x, s.y});
        }
        return points;
    }
    static Vector2 CentreOnScreen() {
        const Vector3 s = Camera::Main()->WorldToScreenPoint({0, 0, 0});
        return {s.x, s.y};
    }
    static WeaponController& Weapons() { return *FindObjectOfType<WeaponController>(); }
    // Raises the event of the bar's button directly, so the weapon is taken up without its button
    // having to be in view. An unknown id throws, as there is no weapon to return a reference to.
    static WeaponBase& Hold(int32_t id) {
        for (const auto& weapon : Weapons().Weapons())
            if (weapon && weapon->Data->Id == id) {
                WeaponUIElement::ButtonClicked.Raise(*weapon->Data);
                return *weapon;
            }
        throw std::logic_error("no weapon " + std::to_string(id));
    }
    // The finger that makes `weapon` aim at a ground point.
    static Vector2 FingerFor(const WeaponBase& weapon, Vector3 ground) {
        // Undoes the weapon's finger offset, whose y counts the other way from the screen's. With
        // an offset of {10, 60} and the ground point seen at {200, 500}, the finger goes to {210,
        // 440}. It uses the current camera, so it is worked out after the resize.
        const Vector3 s = Camera::Main()->WorldToScreenPoint(ground);
        return {s.x + weapon.FingerOffset().x, s.y - weapon.FingerOffset().y};
    }
    static const std::vector<Vector3>& Targets() {
        static const std::vector<Vector3> targets{{-8, 0, 8},  {8, 0, 8},  {0, 0, 9},
                                                  {-8, 0, -8}, {8, 0, -8}, {0, 0, 3}};
        return targets;
    }
};

}  // namespace

TEST_F(HudLayoutTest, AtEveryScreenShapeTheHudStaysApartAndClearOfTheFieldAndEachWeaponKeepsToItsCorner) {
    for (const Vector2 screen : kScreens) {
        SCOPED_TRACE(Name(screen));
        Resize(screen);
        const UiRect whole{{0, 0}, screen};
        const std::vector<Part> parts = Parts();
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(Within(parts[i].rect, whole)) << parts[i].name << " is on the screen";
            // Starting at i + 1 compares each pair once: 28 pairs for the eight parts.
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(Overlap(parts[i].rect, parts[j].rect))
                    << parts[i].name << " and " << parts[j].name;
        }
        const std::vector<Vector2> field = FieldOnScreen();
        for (const Vector2& p : field) {
            EXPECT_TRUE(whole.Contains(p)) << "the field and its margin are all in the picture";
            for (const Part& part : parts)
                EXPECT_FALSE(part.rect.Contains(p)) << part.name << " covers the field";
        }

        // The upright box around the projected points, which is larger than the field's outline
        // where perspective narrows it; the share of the field a weapon hides is measured against
        // this box.
        UiRect fieldShown = kNothing;
        for (const Vector2& p : field) fieldShown = Grow(fieldShown, p);
        const Vector2 centre = CentreOnScreen();
        for (const auto& weapon : Weapons().Weapons()) {
            SCOPED_TRACE(weapon->gameObject().Name());
            Hold(weapon->Data->Id);
            for (const Vector3& target : Targets()) {
                // Turned towards each far and near corner of the field in turn.
                EventSystem::Current().QueuePointerDown(FingerFor(*weapon, target));
                engine.Step(kStep);
                // Nothing steps between this and the measuring, so the model is seen in the pose
                // it took in the one step with the finger down.
                EventSystem::Current().QueuePointerUp(FingerFor(*weapon, target));
                const UiRect model = Drawn(weapon->Model()->gameObject());
                EXPECT_TRUE(Within(model, whole));
                // At 1280x720 the limit is 36864 pixels, a square of 192 by 192.
                EXPECT_LT(Area(model), 0.04f * Area(whole)) << "a corner, not a quarter of the view";
                EXPECT_FALSE(model.Contains(centre));
                for (const Part& part : parts) EXPECT_FALSE(Overlap(model, part.rect)) << part.name;
                // The part of the model's rect that lies over the field's box. When they are apart
                // this comes out inverted and Area makes it 0.
                UiRect over{glm::max(model.min, fieldShown.min), glm::min(model.max, fieldShown.max)};
                EXPECT_LT(Area(over), 0.03f * Area(fieldShown))
                    << "it hides no more than a corner of the field";
            }
            Run(weapon->Data->FireRate + 0.1);  // any model hidden for a shot is back
        }
    }
}

TEST_F(HudLayoutTest, NoThrownProjectileCrossesThePartsOfTheHud) {
    // The tallest and the widest screen; lobbed at the far corners and the far middle, where
    // the arcs rise highest, and at a near corner.
    const std::vector<Vector3> targets{{-8, 0, 8}, {8, 0, 8}, {0, 0, 9}, {8, 0, -8}};
    for (const Vector2 screen : {Vector2{360, 780}, Vector2{1280, 720}}) {
        SCOPED_TRACE(Name(screen));
        Resize(screen);
        const std::vector<Part> parts = Parts();
        for (const auto& weapon : Weapons().Weapons()) {
            SCOPED_TRACE(weapon->gameObject().Name());
            Hold(weapon->Data->Id);
            // Projectiles in flight are recognised by this name alone, so they have to carry the
            // name of the weapon's bullet object.
            const std::string bullet = weapon->Data->Bullet->Name();
            int watched = 0;
            for (const Vector3& target : targets) {
                int fired = 0;
                const EventSubscription count = WeaponBase::Fired.Subscribe([&](WeaponBase&) { ++fired; });
                const Vector2 finger = FingerFor(*weapon, target);
                EventSystem::Current().QueuePointerDown(finger);
                // The finger stays down until a shot is reported, since the weapon may still be
                // waiting out the one before.
                ASSERT_TRUE(RunUntil([&] { return fired > 0; }, 3));
                EventSystem::Current().QueuePointerUp(finger);
                // Its whole flight: the longest, the grenade's, takes 1.85 s.
                for (int frame = 0; frame < 120; ++frame) {
                    engine.Step(kStep);
                    // Gone through afresh after each step, because projectiles come and go during
                    // the flight. Inactive ones are passed over.
                    for (const auto& object : engine.Objects()) {
                        if (!object || object->Name() != bullet || !object->ActiveInHierarchy()) continue;
                        const UiRect drawn = Drawn(*object);
                        // Still kNothing: no renderer under it drew anything, so it doesn't count
                        // as seen.
                        if (drawn.min.x > drawn.max.x) continue;
                        ++watched;
                        for (const Part& part : parts)
                            EXPECT_FALSE(Overlap(drawn, part.rect))
                                << bullet << " passes over the " << part.name;
                    }
                }
                WeaponBase::Fired.Unsubscribe(count);  // its handler counts into this iteration's `fired`
            }
            // Without this the test would pass with nothing checked if no object matched the
            // bullet's name.
            EXPECT_GT(watched, 0) << "its projectiles were seen";
        }
    }
}

TEST_F(HudLayoutTest, TheGameOverCardFitsEveryScreenBesideTheCoinCounter) {
    // Ends the tutorial first, then asks for the panel directly with a won result, so no level has
    // to be played out.
    scene.tutorials->StopActiveTutorial();
    Nav::Panel()->ChangePanel(std::make_shared<GameOverPanelParams>(true, 1450, nullptr));
    ASSERT_TRUE(WaitForPanel("GameOverPanel"));
    for (const Vector2 screen : kScreens) {
        SCOPED_TRACE(Name(screen));
        Resize(screen);
        // Taking in the ribbon's upper right corner lifts the card's top edge to the ribbon's, so
        // the checks below cover the two together.
        UiRect card = OnScreen(scene.panels.card);
        // The ribbon stands above the card.
        card = Grow(card, OnScreen(scene.panels.card->Find("VictoryContainer")->Find("Ribbon")).max);
        EXPECT_TRUE(Within(card, {{0, 0}, screen}));
        EXPECT_FALSE(Overlap(card, OnScreen(&scene.panels.coins.bar->transform())));
        EXPECT_TRUE(Within(OnScreen(&scene.panels.claimButton->transform()), card));
    }
}
