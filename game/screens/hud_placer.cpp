/*
 * Turns the layout for the current screen into transforms. Update polls the screen size, the bar's
 * content width and the panels' scale, and runs Apply when one differs from what the last run
 * recorded. Apply passes the parts' pixel rects through Place, which converts them to the parent's
 * units, then fits the card, which needs the new layout.
 */
#include "game/screens/hud_placer.h"

#include <algorithm>

namespace {

template <typename T>
std::vector<ObjectPtr<T>> Handles(const std::vector<T*>& items) {
    std::vector<ObjectPtr<T>> handles;
    for (T* item : items) handles.emplace_back(item);
    return handles;
}

}  // namespace

HudPlacer::HudPlacer(const Definition& d)
    : _kills(d.kills),
      _level(d.level),
      _coins(d.coins),
      _coinsLeft(d.coinsLeft),
      _coinsRight(d.coinsRight),
      _combo(d.combo),
      _words(d.words),
      _tutorialLines(Handles(d.tutorialLines)),
      _tutorialHands(Handles(d.tutorialHands)),
      _barFrame(d.barFrame),
      _bar(d.bar),
      _barContent(d.barContent),
      _cooldown(d.cooldown),
      _card(d.card),
      _coinsSlide(d.coinsSlide),
      _cardRibbon(d.cardRibbon) {}

void HudPlacer::Place(RectTransform& rect, const UiRect& screen) {
    auto* parent = dynamic_cast<RectTransform*>(rect.Parent());
    if (!parent) return;
    // The parent's rect corner and its pixels per unit, on the screen.
    const UiRect own = parent->Rect();
    const Vector3 corner = parent->TransformPoint({own.min, 0});
    const float pixels = glm::length(parent->TransformPoint({own.min.x + 1, own.min.y, 0}) - corner);
    if (!(pixels > 0)) return;
    // With the parent's corner at (100, 50) and 2 pixels per unit, a 200 by 80 target at (300,
    // 250) and a centred pivot give size (100, 40), pivot pixel (400, 290) and anchored position
    // (150, 120).
    const Vector2 size = screen.Size() / pixels;
    const Vector2 pivot = screen.min + rect.Pivot() * screen.Size();
    // With both anchors on the parent's bottom left corner, the size delta is the whole size and
    // the position is measured from there.
    if (rect.AnchorMin() != Vector2{0, 0}) rect.SetAnchorMin({0, 0});
    if (rect.AnchorMax() != Vector2{0, 0}) rect.SetAnchorMax({0, 0});
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition((pivot - Vector2{corner.x, corner.y}) / pixels);
}

float HudPlacer::BarContentWidth() const {
    const RectTransform* content = _barContent.Get();
    return content ? content->SizeDelta().x : 0;
}

// The panels' scale follows the screen's size, but in a canvas's own step: when that comes
// after this one's, the placing is done again.
float HudPlacer::PanelScale() const {
    const RectTransform* kills = _kills.Get();
    return kills && kills->Parent() ? kills->Parent()->LossyScale().x : 1;
}

void HudPlacer::Update() {
    if (Canvas::ScreenSize() != _laidOutFor || BarContentWidth() != _barContentFor ||
        PanelScale() != _panelScale)
        Apply();
}

void HudPlacer::Apply() {
    _laidOutFor = Canvas::ScreenSize();
    _barContentFor = BarContentWidth();
    _panelScale = PanelScale();
    _layout = LayOutHud(_laidOutFor, _barContentFor);
    const HudLayout& l = _layout;
    const auto place = [](const ObjectPtr<RectTransform>& rect, const UiRect& screen) {
        if (RectTransform* r = rect.Get()) Place(*r, screen);
    };
    place(_kills, l.kills);
    place(_level, l.level);
    place(_coins, l.coins);
    const float slide = _coinsSlide * l.canvasScale;
    const Vector2 coinsCorner = l.coins.max;  // the bar's pivot
    // Rects of no size land on the point whatever the pivot; 300 units at canvas scale 0.5 are 150
    // pixels.
    place(_coinsLeft, {coinsCorner - Vector2{slide, 0}, coinsCorner - Vector2{slide, 0}});
    place(_coinsRight, {coinsCorner + Vector2{slide, 0}, coinsCorner + Vector2{slide, 0}});
    place(_combo, l.combo);
    place(_words, l.words);
    for (const auto& line : _tutorialLines) place(line, l.tutorial);
    // The hands point at the middle of the field, the second a little nearer.
    const Vector2 screen = glm::max(_laidOutFor, Vector2{1, 1});
    for (size_t i = 0; i < _tutorialHands.size(); ++i)
        if (RectTransform* hand = _tutorialHands[i].Get()) {
            // Each further hand sits a fifth of the field's height lower; dividing by the screen
            // gives anchor fractions.
            const Vector2 at =
                (l.field.Center() - Vector2{0, 0.2f * static_cast<float>(i) * l.field.Size().y}) / screen;
            hand->SetAnchorMin(at);
            hand->SetAnchorMax(at);
        }
    // Set before the bar is placed, since Place measures the parent's scale.
    if (ScreenFrame* frame = _barFrame.Get(); frame && frame->Scale() != l.barScale)
        frame->SetScale(l.barScale);
    place(_bar, l.bar);
    place(_cooldown, l.cooldown);
    FitCard();
}

void HudPlacer::FitCard() {
    RectTransform* card = _card.Get();
    if (!card) return;
    const float high = _laidOutFor.y / _layout.canvasScale;
    const float block = card->SizeDelta().y + _cardRibbon;
    // Shrinks but never enlarges: for a height of 1000, a card of 1115 and a ribbon of 85, 840 /
    // 1200 gives 0.7.
    const float scale = std::min(1.0f, 0.84f * high / block);
    card->SetLocalScale({scale, scale, 1});
    // Lowered by half the scaled ribbon, about 0.03 in that example, to make up for the ribbon
    // standing above the card.
    const Vector2 at{0.5f, 0.5f - 0.5f * _cardRibbon * scale / high};
    card->SetAnchorMin(at);
    card->SetAnchorMax(at);
}
