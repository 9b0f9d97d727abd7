/*
 * Builds four screens from panels, labels and buttons in code. The helpers nest: a button is a
 * panel with a label inside, and panels and labels both go through Box, which turns design units
 * into screen units. Add registers each view with the scene, passing a builder that fills the
 * view's root, and collects pointers to the parts that callers need. The screen size is read
 * during building and nothing here lays the views out again, so it must be known by then.
 */
#include "game/screens/common_overlay_views.h"

#include <algorithm>
#include <string>

#include "game/screens/ui_sprites.h"
#include "platform/core/game_object.h"
#include "toolkit/navigation/common_content_types.h"

namespace {

constexpr Color kCard{0.97f, 0.97f, 0.98f, 1};
constexpr Color kInk{0.16f, 0.17f, 0.22f, 1};
constexpr Color kMutedInk{0.42f, 0.44f, 0.5f, 1};
constexpr Color kGreen{0.008f, 0.808f, 0.333f, 1};  // #02CE55, the header's accent
constexpr Color kGlow{0.55f, 0.95f, 0.7f, 1};
constexpr Color kBlue{0.1f, 0.45f, 0.9f, 1};
constexpr Color kGrey{0.86f, 0.87f, 0.9f, 1};

// Layout is drawn for a 540 x 960 screen and scaled to the real one.
float Unit() {
    const Vector2 screen = Canvas::ScreenSize();
    // The smaller ratio wins, so the whole design fits: 1080 x 2400 gives min(2, 2.5) = 2, while a
    // wide 1920 x 960 gives min(3.56, 1) = 1.
    return std::min(screen.x / 540.0f, screen.y / 960.0f);
}

// The view's root sits at the screen's centre, so the open and close animations scale the card
// about its middle.
void CentreRoot(GameObject& root) {
    const Vector2 screen = Canvas::ScreenSize();
    root.transform().SetLocalPosition({screen.x * 0.5f, screen.y * 0.5f, 0});
}

// Takes centre and size in design units and scales both here, so a caller that passes an already
// scaled value would have it scaled twice.
RectTransform& Box(const char* name, Transform& parent, Vector2 centre, Vector2 size) {
    const float u = Unit();
    GameObject& go = GameObject::CreateWith<RectTransform>(name, &parent);
    auto& rect = static_cast<RectTransform&>(go.transform());
    rect.SetSizeDelta(size * u);
    rect.SetAnchoredPosition(centre * u);
    return rect;
}

// Rounded like the game's own panels: a white sprite tinted with the colour.
Image& Panel(const char* name, Transform& parent, Vector2 centre, Vector2 size, Color color,
             const char* sprite = UiSprites::Panel) {
    Image& image = Box(name, parent, centre, size).gameObject().AddComponent<Image>();
    UiSprites::Apply(image, sprite, color);
    return image;
}

Text& Label(const char* name, Transform& parent, Vector2 centre, Vector2 size, const std::string& text,
            float fontSize, Color color, bool richText = false) {
    Text& label = Box(name, parent, centre, size).gameObject().AddComponent<Text>();
    label.SetSupportRichText(richText);
    label.SetText(text);
    // Box scales only the rect, so the font needs the same factor to stay in proportion to it.
    label.SetFontSize(fontSize * Unit());
    label.SetAlignment(TextAnchor::MiddleCenter);
    label.SetColor(color);
    // Keeps the text out of hit testing, so a press on a button's caption is left to the image
    // beneath it.
    label.SetRaycastTarget(false);
    return label;
}

Button& LabelledButton(const char* name, Transform& parent, Vector2 centre, Vector2 size, Color color,
                       const std::string& text, float fontSize, Color textColor) {
    Image& image = Panel(name, parent, centre, size, color, UiSprites::Button);
    Button& button = image.gameObject().AddComponent<Button>();
    button.SetTargetGraphic(&image);
    // A child of the image with the same size and centre, so the caption stays in the middle of
    // the button and moves with it. Rich text is on because of the bold tags.
    Label("Label", image.transform(), {0, 0}, size, "<b>" + text + "</b>", fontSize, textColor, true);
    return button;
}

}  // namespace

CommonOverlayViews CommonOverlayViews::Add(NavigationScene& scene) {
    CommonOverlayViews views;

    // The builder writes through a reference to the local `views`, so it has to run before Add
    // returns; kept for later, it would write to a dead object. The same holds for the update
    // popup's builder.
    views.consent = &scene.AddOverlay<IDFAAuthorizationOverlay>(
        CommonContentTypes::IDFAAuthorizationOverlay,
        [&views](GameObject& root, IDFAAuthorizationOverlay& view) {
            CentreRoot(root);
            Image& card = Panel("Card", root.transform(), {0, 0}, {460, 600}, kCard);
            Transform& t = card.transform();
            // Header and description start empty. Their wording is not set here; the view receives
            // both labels through SetSceneReferences.
            views.consentHeader = &Label("Header", t, {0, 165}, {400, 190}, "", 34, kInk, true);
            views.consentDescription = &Label("Description", t, {0, 20}, {400, 90}, "", 26, kMutedInk);
            // A lighter halo framing the button; its alpha pulses.
            views.consentGlow = &Panel("Glow", t, {0, -120}, {300, 112}, kGlow, UiSprites::Button);
            // Shares its centre with the glow and is smaller, 260 x 84 against 300 x 112, which
            // leaves a rim of 20 units at each side and 14 above and below.
            views.allowButton =
                &LabelledButton("AllowButton", t, {0, -120}, {260, 84}, kGreen, "Allow", 36, Color::White());
            views.laterButton =
                &LabelledButton("LaterButton", t, {0, -230}, {200, 60}, kGrey, "Later", 28, kMutedInk);
            // Comes after the labels and the glow are made, since the view is given their pointers
            // as they are at this moment.
            view.SetSceneReferences({.headerText = views.consentHeader,
                                     .descriptionText = views.consentDescription,
                                     .glowImage = views.consentGlow});
            views.allowButton->OnClick.Subscribe(&view, &IDFAAuthorizationOverlay::AllowClicked);
            views.laterButton->OnClick.Subscribe(&view, &IDFAAuthorizationOverlay::LaterClicked);
        });

    // Added as a popup, unlike the other three, so it is requested through the popup manager and
    // not the overlay manager. Its one button is Update; the card offers no way to dismiss it.
    views.updateRequired = &scene.AddPopup<UpdateRequiredPopup>(
        CommonContentTypes::UpdateRequiredPopup, [&views](GameObject& root, UpdateRequiredPopup& view) {
            CentreRoot(root);
            Image& card = Panel("Card", root.transform(), {0, 0}, {460, 420}, kCard);
            Transform& t = card.transform();
            Label("Title", t, {0, 130}, {400, 70}, "<b>Update required</b>", 38, kInk, true);
            Label("Body", t, {0, 25}, {400, 120},
                  "A new version of the game is out. Update it to keep playing.", 26, kMutedInk);
            views.updateButton =
                &LabelledButton("UpdateButton", t, {0, -120}, {260, 84}, kBlue, "Update", 36, Color::White());
            views.updateButton->OnClick.Subscribe(&view, &UpdateRequiredPopup::OnOkButtonClicked);
        });

    // This card and the no-internet one have no buttons and hand out no parts, so their builders
    // capture nothing.
    views.loading = &scene.AddOverlay<LoadingOverlay>(
        CommonContentTypes::LoadingOverlay, [](GameObject& root, LoadingOverlay&) {
            CentreRoot(root);
            Image& card = Panel("Card", root.transform(), {0, 0}, {300, 140}, kCard);
            Label("Text", card.transform(), {0, 0}, {260, 80}, "<b>Loading...</b>", 34, kInk, true);
        });

    views.noInternet = &scene.AddOverlay<NoInternetOverlay>(
        CommonContentTypes::NoInternetOverlay, [](GameObject& root, NoInternetOverlay&) {
            CentreRoot(root);
            Image& card = Panel("Card", root.transform(), {0, 0}, {460, 290}, kCard);
            Transform& t = card.transform();
            Label("Title", t, {0, 75}, {400, 70}, "<b>No internet connection</b>", 34, kInk, true);
            Label("Body", t, {0, -35}, {400, 140},
                  "Check your connection. This screen closes by itself once you are back online.", 26,
                  kMutedInk);
        });
    // The struct is a set of plain pointers into the scene and owns none of the objects; they are
    // valid only as long as those objects live.
    return views;
}
