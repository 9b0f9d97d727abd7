/*
 * Builds the weapon bar along the bottom of the canvas and the template for its buttons.
 * BuildWeaponBar makes a scrolling strip whose content carries a WeaponUIController, and a
 * cooldown dial above it. The controller receives the button template and the scroll. BuildButton
 * lays out the parts of one button and hands pointers to them to a WeaponUIElement, which has to
 * be added last, once they exist.
 */
#include "game/weapons/ui/weapon_bar_builder.h"

#include <memory>
#include <string>

#include "game/flow/game_controller.h"
#include "game/weapons/ui/weapon_cooldown_shower.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_data_loader.h"
#include "platform/core/engine.h"
#include "platform/core/resources.h"
#include "platform/ui/ui.h"

namespace {

// Leaves 10 free above and below in the bar's height of 124, or 5 around the larger selection
// highlight.
constexpr Vector2 kButtonSize{84, 104};
constexpr float kBarHeight = 124;
constexpr Color kSlot{0.12f, 0.16f, 0.26f, 0.92f};
constexpr Color kHighlight{1.0f, 0.82f, 0.15f, 1};
constexpr Color kGreyed{0.16f, 0.16f, 0.2f, 0.78f};
constexpr Color kBuy{0.2f, 0.68f, 0.3f, 1};
constexpr Color kBadge{0.32f, 0.1f, 0.14f, 0.95f};

std::shared_ptr<const Sprite> UiSprite(const char* name) {
    return Resources::Load<Sprite>(std::string("sprites/") + name);
}

// CreateWith gives the object a RectTransform as its transform, and the cast below relies on that.
RectTransform& Rect(const char* name, Transform& parent, Vector2 position, Vector2 size) {
    GameObject& go = GameObject::CreateWith<RectTransform>(name, &parent);
    auto& rect = static_cast<RectTransform&>(go.transform());
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return rect;
}

// Raycasts are off unless asked for, so that icons and badges do not take the taps meant for the
// button under them.
Image& AddImage(Transform& at, Color color, std::shared_ptr<const Sprite> sprite = nullptr,
                bool raycast = false) {
    Image& image = at.gameObject().AddComponent<Image>();
    image.SetColor(color);
    image.SetSprite(std::move(sprite));
    image.SetRaycastTarget(raycast);
    return image;
}

Text& AddText(Transform& at, const char* text, float size, TextAnchor alignment = TextAnchor::MiddleCenter) {
    Text& label = at.gameObject().AddComponent<Text>();
    label.SetText(text);
    label.SetFontSize(size);
    label.SetAlignment(alignment);
    label.SetColor(Color::White());
    label.SetRaycastTarget(false);
    label.SetShrinkToFit(true);  // "Level 12" and a four-figure price stay on their badge
    return label;
}

// The root must have a RectTransform, as the cast below does not check it.
void BuildButton(GameObject& root) {
    auto& self = static_cast<RectTransform&>(root.transform());
    self.SetSizeDelta(kButtonSize);
    const auto slot = UiSprite("ui_slot");

    // Made before the slot and 10 larger both ways, which leaves a rim of 5 on each side.
    Image& selection =
        AddImage(Rect("Selection", self, {0, 0}, kButtonSize + Vector2{10, 10}), kHighlight, slot);
    Image& background = AddImage(Rect("Slot", self, {0, 0}, kButtonSize), kSlot, slot, true);
    Button& select = background.gameObject().AddComponent<Button>();
    select.SetTargetGraphic(&background);

    Image& icon = AddImage(Rect("Icon", self, {0, 12}, {66, 66}), Color::White());
    // Has the same place and size as the icon, so that it covers it exactly.
    Image& greyed = AddImage(Rect("Greyed", self, {0, 12}, {66, 66}), kGreyed);

    // The amount, the lock badge and the buy button share the strip at the foot of the button: the
    // amount spans -50 to -26 and the buy button -50 to -22. Shown together they would overlap.
    RectTransform& amount = Rect("Amount", self, {0, -38}, {80, 24});
    Text& amountText = AddText(Rect("Count", amount, {0, 0}, {80, 24}), "0", 19);
    Image& infinity =
        AddImage(Rect("Infinity", amount, {0, 0}, {38, 19}), Color::White(), UiSprite("infinity"));

    RectTransform& badge = Rect("LockBadge", self, {0, -36}, {80, 26});
    Image& badgeImage = AddImage(badge, kBadge, slot);
    AddImage(Rect("Lock", badge, {-28, 0}, {18, 18}), Color::White(), UiSprite("ui_lock"));
    Text& level = AddText(Rect("Level", badge, {8, 0}, {60, 26}), " Level 1", 14);

    RectTransform& buy = Rect("BuyButton", self, {0, -36}, {78, 28});
    // Takes raycasts itself, so a tap on the price goes to this button and not to the slot behind
    // it.
    Image& buyImage = AddImage(buy, kBuy, slot, true);
    Button& buyButton = buy.gameObject().AddComponent<Button>();
    buyButton.SetTargetGraphic(&buyImage);
    AddImage(Rect("Coin", buy, {-24, 0}, {18, 18}), Color::White(), UiSprite("ui_coin"));
    Text& cost = AddText(Rect("Cost", buy, {9, 0}, {54, 28}), "0", 16);

    // The initialisers must keep the order in which the definition declares its fields.
    WeaponUIElement& element =
        root.AddComponent<WeaponUIElement>(WeaponUIElementDefinition{.image = &icon,
                                                                     .grayoutImage = &greyed,
                                                                     .button = &select,
                                                                     .buyButton = &buyButton,
                                                                     .cost = &cost,
                                                                     .levelBackground = &badgeImage,
                                                                     .level = &level,
                                                                     .selection = &selection,
                                                                     .amountText = &amountText,
                                                                     .amountInfinity = &infinity,
                                                                     .amountObject = &amount.gameObject()});
    // A price the balance cannot pay answers the tap: the coin counter shakes, with its sound.
    // Subscribed before the element's own purchase, so it sees the balance the tap met.
    buyButton.OnClick.Subscribe([handle = ObjectPtr<WeaponUIElement>(&element)] {
        // With the element gone or no game controller present, the tap does nothing here.
        GameController* game = GameController::Instance();
        if (handle && game && !handle->CanAfford()) game->InsufficientFunds();
    });
}

}  // namespace

const Template& WeaponButtonTemplate() {
    // Built on the first call and kept for the whole process, so the controller can hold a pointer
    // to it. The root is made with a RectTransform because BuildButton casts to one.
    static const Template button = Template::WithRoot<RectTransform>("WeaponButton", BuildButton);
    return button;
}

WeaponBar BuildWeaponBar(Transform& canvas) {
    // Has to come before the first UiSprite call below.
    WeaponDataLoader::Install();  // the sprite loader
    WeaponBar bar;
    // With the anchors at 0 and 1 the width is the canvas's plus this size, so -24 leaves 12 free
    // at each side: a canvas 800 wide gives a strip of 776.
    RectTransform& view = Rect("WeaponScrollView", canvas, {0, 18}, {-24, kBarHeight});
    view.SetAnchorMin({0, 0});
    view.SetAnchorMax({1, 0});
    view.SetPivot({0.5f, 0});
    // Measured from the anchors and pivot, so it is set again now that they are in place.
    view.SetAnchoredPosition({0, 18});
    AddImage(view, {0, 0, 0, 0.25f}, UiSprite("ui_slot"), true);
    ScrollRect& scroll = view.gameObject().AddComponent<ScrollRect>();

    // Starts with no width. The anchor and pivot are on the left, so as it widens it grows to the
    // right from 10 inside the strip.
    RectTransform& content = Rect("WeaponBar", view, {10, 0}, {0, kBarHeight});
    content.SetAnchorMin({0, 0.5f});
    content.SetAnchorMax({0, 0.5f});
    content.SetPivot({0, 0.5f});
    content.SetAnchoredPosition({10, 0});
    scroll.SetContent(&content);
    bar.controller = &content.gameObject().AddComponent<WeaponUIController>(
        WeaponUIControllerDefinition{.weaponUIElement = &WeaponButtonTemplate(), .scroll = &scroll});
    bar.scroll = &scroll;
    bar.scrollView = &view.gameObject();

    // The strip ends at 18 + 124 = 142, and the dial is placed 46 above that, at 188.
    RectTransform& cooldown = Rect("Cooldown", canvas, {0, 18 + kBarHeight + 46}, {60, 60});
    cooldown.SetAnchorMin({0.5f, 0});
    cooldown.SetAnchorMax({0.5f, 0});
    // The shower sits on the outer object and is given this inner one as its parent, so hiding the
    // inner one leaves the shower itself active.
    RectTransform& shown = Rect("Indicator", cooldown, {0, 0}, {60, 60});
    AddImage(shown, {0, 0, 0, 0.45f}, UiSprite("ui_disc"));
    Image& filler =
        AddImage(Rect("Filler", shown, {0, 0}, {50, 50}), {1.0f, 0.85f, 0.25f, 0.95f}, UiSprite("ui_disc"));
    // The fill sweeps round from the top, so a quarter fill covers a quarter of the disc. At 50
    // inside 60 it leaves a dark rim of 5.
    filler.SetType(ImageType::Filled);
    filler.SetFillMethod(FillMethod::Radial360);
    filler.SetFillOrigin(FillOrigin::Top);
    bar.cooldown = &cooldown.gameObject().AddComponent<WeaponCooldownShower>(
        WeaponCooldownShowerDefinition{.parent = &shown.gameObject(), .filler = &filler});
    return bar;
}
