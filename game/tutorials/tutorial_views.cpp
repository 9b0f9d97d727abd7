/*
 * Builds the tutorial canvas from code. Child makes a rect under a parent, View assembles one
 * tutorial from such rects and puts its component on the view's root, and CreateTutorialLayer
 * makes both views and registers them with the controller. Both hands share one sprite.
 */
#include "game/tutorials/tutorial_views.h"

#include "platform/core/resources.h"
#include "platform/ui/canvas_scaler.h"

namespace {

constexpr float kHandSize = 150;
constexpr float kTextSize = 40;

// With anchors apart, `size` is added to the stretched span, so zero fills the parent; with equal
// anchors it is the size itself.
RectTransform& Child(const char* name, Transform& parent, Vector2 anchorMin, Vector2 anchorMax,
                     Vector2 size) {
    GameObject& go = GameObject::CreateWith<RectTransform>(name, &parent);
    auto& rect = static_cast<RectTransform&>(go.transform());
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition({0, 0});
    return rect;
}

// A full-screen view: a dim band with the instruction line, and the hand whose fingertip sits
// on `touch` (a fraction of the screen).
template <typename TTutorial>
TTutorial& View(const char* name, Transform& canvas, Vector2 touch) {
    RectTransform& view = Child(name, canvas, {0, 0}, {1, 1}, {0, 0});

    // Full width, but the anchors meet in height, so the band is 40 * 2.2 = 88 units tall, centred
    // at 64% of the height.
    RectTransform& band = Child("TextBand", view, {0, 0.64f}, {1, 0.64f}, {0, kTextSize * 2.2f});
    auto& shade = band.gameObject().AddComponent<Image>();
    shade.SetColor({0, 0, 0, 0.35f});
    shade.SetRaycastTarget(false);
    RectTransform& line = Child("Text", band, {0, 0}, {1, 1}, {0, 0});
    auto& text = line.gameObject().AddComponent<Text>();
    text.SetFontSize(kTextSize);
    text.SetAlignment(TextAnchor::MiddleCenter);
    text.SetRaycastTarget(false);
    text.SetShrinkToFit(true);

    RectTransform& hand = Child("Hand", view, touch, touch, {kHandSize, kHandSize});
    // The pivot is what lands on the anchor, so position zero puts the fingertip, not the hand's
    // centre, on `touch`.
    hand.SetPivot(kHandFingertip);
    hand.SetAnchoredPosition({0, 0});
    auto& image = hand.gameObject().AddComponent<Image>();
    image.SetSprite(HandSprite());
    image.SetRaycastTarget(false);

    auto& tutorial = view.gameObject().AddComponent<TTutorial>(TutorialViewDefinition{&hand, &text});
    view.gameObject().SetActive(false);
    return tutorial;
}

}  // namespace

std::shared_ptr<const Sprite> HandSprite() {
    // Made at the first call and shared afterwards; the 256 matches the divisor in kHandFingertip.
    static const auto sprite = std::make_shared<const Sprite>(Sprite{
        "tutorial_hand", (Resources::AssetsRoot() / "sprites" / "tutorial_hand.png").string(), {256, 256}});
    return sprite;
}

TutorialLayer CreateTutorialLayer(const TutorialLayerDefinition& definition) {
    GameObject& root = GameObject::CreateWith<RectTransform>("TutorialCanvas", definition.parent);
    root.AddComponent<Canvas>().SetSortingOrder(definition.sortingOrder);
    if (definition.scaleWithScreen)
        root.AddComponent<CanvasScaler>(CanvasScaler::Definition{.referenceResolution = {540, 960}});

    TutorialLayer layer;
    layer.tap = &View<TapTutorial>("TapTutorial", root.transform(), {0.5f, 0.42f});
    layer.drag = &View<DragTutorial>("DragTutorial", root.transform(), {0.5f, 0.32f});
    // The controller sits on the root, which stays active while the views are switched off.
    layer.controller = &root.AddComponent<TutorialController>();
    // Play refuses a type without a live view, so a new kind of tutorial needs its entry here too.
    layer.controller->Tutorials()[TutorialType::Tap] = layer.tap;
    layer.controller->Tutorials()[TutorialType::Drag] = layer.drag;
    return layer;
}
