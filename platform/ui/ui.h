// The UI model: screen-space canvases with sorting order, rect transforms, graphics (image,
// text), buttons and a scroll area. Canvas space is in canvas units, origin bottom left: screen
// pixels divided by the canvas's scale factor (see canvas_scaler.h).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rich_text.h"

class Tween;

// A root of UI, covering the screen. Higher sorting orders are drawn and hit on top. A canvas
// inside another canvas is laid out by its rect like any element.
class Canvas : public Behaviour {
public:
    Canvas();
    ~Canvas() override;

    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order);
    // Grows with every change of any canvas's sorting order.
    static uint64_t SortingVersion() { return s_sortingVersion; }

    // Screen size in pixels; the window layer sets it, every canvas follows.
    static Vector2 ScreenSize() { return s_screenSize; }
    static void SetScreenSize(Vector2 size);

    // Screen pixels per canvas unit: the root canvas's scaler's factor, 1 without a scaler.
    float ScaleFactor() const;
    bool IsRootCanvas() const;
    // Sizes a root canvas to the screen: the screen's pixels over the scale factor, scaled
    // back up by it. Its scaler calls it when its settings change.
    void FitScreen();

protected:
    void Awake() override;

private:
    static inline Vector2 s_screenSize{1080, 1920};
    static inline uint64_t s_sortingVersion = 0;
    int _sortingOrder = 0;
    float _scaleFactor = 1;
};

struct UiRect {
    Vector2 min{0, 0};
    Vector2 max{0, 0};
    Vector2 Size() const { return max - min; }
    Vector2 Center() const { return (min + max) * 0.5f; }
    bool Contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// Placement relative to the parent's rect: anchors (0..1 of the parent), pivot (0..1 of
// itself), anchored position (pivot from the anchor point) and size delta (size beyond the
// anchors' span). The local position stays the truth, so transform tweens move UI too; when a
// rect changes shape its children keep their anchored positions.
class RectTransform : public Transform {
public:
    RectTransform() { _placesUi = true; }
    Vector2 AnchorMin() const { return _anchorMin; }
    void SetAnchorMin(Vector2 v);
    Vector2 AnchorMax() const { return _anchorMax; }
    void SetAnchorMax(Vector2 v);
    Vector2 Pivot() const { return _pivot; }
    void SetPivot(Vector2 v);
    Vector2 SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(Vector2 v);
    Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(Vector2 p);

    // The rect in this transform's own space (the pivot at the origin).
    UiRect Rect() const;
    // In screen pixels, for a transform under a screen-space canvas.
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    Tween DOAnchorPos(Vector2 end, float duration);
    Tween DOAnchorPosX(float end, float duration);

private:
    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _sizeDelta{100, 100};
    // The rect as last worked out, while the transform's Version is the one it was worked out
    // at: a change of shape above resets every rect below (Reshape), which moves them.
    mutable UiRect _rect;
    mutable uint64_t _rectVersion = ~0ull;

    Vector2 AnchorReference() const;  // the anchor point in the parent's space
    template <typename Change>
    void Reshape(Change&& change);
};

// Something drawn on a canvas: a colour and whether it takes pointer hits.
class Graphic : public Behaviour {
public:
    Graphic();
    ~Graphic() override;

    Color GetColor() const { return _color; }
    void SetColor(Color c) { _color = c; }
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool on) { _raycastTarget = on; }
    // A multiplier set by a button's state (pressed, disabled); tweens leave it alone.
    Color Tint() const { return _tint; }
    void SetTint(Color c) { _tint = c; }
    Color DisplayColor() const;

    RectTransform* Rect() const;
    Canvas* GetCanvas() const;

    Tween DOColor(Color end, float duration);
    Tween DOFade(float endAlpha, float duration);

private:
    Color _color = Color::White();
    Color _tint = Color::White();
    bool _raycastTarget = true;
};

// An image asset; the render layer reads its texture.
struct Sprite {
    std::string name;
    std::string texturePath;
    Vector2 size{0, 0};  // pixels
    // Left, bottom, right, top, in the texture's pixels: the frame a sliced image keeps at its
    // size (one canvas unit a pixel) while the middle stretches.
    Vector4 border{0, 0, 0, 0};

    bool HasBorder() const { return border != Vector4{0, 0, 0, 0}; }
};

// Simple stretches the sprite over the rect; Sliced keeps the sprite's border unscaled (9-slice
// panels and buttons); Filled shows a part (bars, gauges).
enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Horizontal: Left, Right; vertical: Bottom, Top; radial: where the sweep starts.
enum class FillOrigin { Left, Right, Bottom, Top };

class Image : public Graphic {
public:
    const std::shared_ptr<const Sprite>& GetSprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<const Sprite> sprite) { _sprite = std::move(sprite); }
    ImageType Type() const { return _type; }
    void SetType(ImageType t) { _type = t; }
    FillMethod Method() const { return _fillMethod; }
    void SetFillMethod(FillMethod m) { _fillMethod = m; }
    FillOrigin Origin() const { return _fillOrigin; }
    void SetFillOrigin(FillOrigin o) { _fillOrigin = o; }
    bool FillClockwise() const { return _fillClockwise; }
    void SetFillClockwise(bool on) { _fillClockwise = on; }
    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount);  // clamped to 0..1

    // The shown part of the image as a convex polygon in rect-normalised coordinates (0..1 each
    // axis); none when nothing is shown.
    static constexpr size_t kMaxFillPoints = 8;
    using FillPoints = std::array<Vector2, kMaxFillPoints>;
    size_t FillPolygon(FillPoints& out) const;
    std::vector<Vector2> FillPolygon() const;
    // The sprite's border as fractions of the rect (left, bottom, right, top), shrunk evenly
    // where the rect is smaller than the border; zero unless sliced with a bordered sprite.
    Vector4 SliceFractions() const;

private:
    std::shared_ptr<const Sprite> _sprite;
    ImageType _type = ImageType::Simple;
    FillMethod _fillMethod = FillMethod::Horizontal;
    FillOrigin _fillOrigin = FillOrigin::Left;
    bool _fillClockwise = true;
    float _fillAmount = 1;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// An outline around the glyphs and a drop shadow under them, in canvas units; a zero width or
// offset draws none. Their colours fade with the text.
struct TextEffect {
    Color outlineColor = Color::Black();
    float outlineWidth = 0;
    Color shadowColor{0, 0, 0, 0.5f};
    Vector2 shadowOffset{0, 0};  // right and down are positive x and negative y

    bool HasOutline() const { return outlineWidth > 0 && outlineColor.a > 0; }
    bool HasShadow() const { return shadowOffset != Vector2{0, 0} && shadowColor.a > 0; }
};

class Text : public Graphic {
public:
    const TextEffect& Effect() const { return _effect; }
    void SetEffect(const TextEffect& effect) { _effect = effect; }
    void SetOutline(Color color, float width) { _effect.outlineColor = color, _effect.outlineWidth = width; }
    void SetShadow(Color color, Vector2 offset) {
        _effect.shadowColor = color, _effect.shadowOffset = offset;
    }

    const std::string& GetText() const { return _text; }
    void SetText(std::string text);
    // In canvas units, like the rect: the text grows with the canvas's scale.
    float FontSize() const { return _fontSize; }
    void SetFontSize(float size);
    TextAnchor Alignment() const { return _alignment; }
    void SetAlignment(TextAnchor a) { _alignment = a; }
    bool SupportRichText() const { return _richText; }
    void SetSupportRichText(bool on);
    // Drawn smaller when it would not fit its rect on one line a line: long numbers never run
    // into their neighbours.
    bool ShrinkToFit() const { return _shrinkToFit; }
    void SetShrinkToFit(bool on) { _shrinkToFit = on; }

    // Styled runs of the text; without rich text, one run of the raw string.
    const std::vector<TextRun>& Runs() const;
    std::string PlainText() const;

private:
    std::string _text;
    TextEffect _effect;
    float _fontSize = 14;
    TextAnchor _alignment = TextAnchor::UpperLeft;
    bool _richText = true;
    bool _shrinkToFit = false;
    mutable std::vector<TextRun> _runs;
    mutable Color _runsColor{};
    mutable bool _runsValid = false;
};

// A clickable element: a click is a release over the element that took the press, while
// interactable. Its target graphic shows the pressed and disabled tints.
class Button : public Behaviour,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
public:
    // Click listeners; member handlers can be removed by (object, member).
    Event<> OnClick;
    // Every button's click, before its own listeners (a click sound for all of them).
    static inline Event<Button&> AnyClicked;

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool on);
    bool IsPressed() const { return _pressed; }

    Graphic* TargetGraphic() const { return _targetGraphic.Get(); }
    void SetTargetGraphic(Graphic* g);
    Color NormalColor = Color::White();
    Color PressedColor{0.78f, 0.78f, 0.78f, 1};
    Color DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    ObjectPtr<Graphic> _targetGraphic;
    bool _interactable = true;
    bool _pressed = false;
    void RefreshTint();
};

// A draggable area whose content rect moves with the pointer and stays covering the area
// (the weapon bar scrolls horizontally). The content follows the finger on screen at any
// canvas scale.
class ScrollRect : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    RectTransform* Content() const { return _content.Get(); }
    void SetContent(RectTransform* content) { _content = content; }
    bool Horizontal = true;
    bool Vertical = false;
    bool IsDragging() const { return _dragging; }

    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;

    // Keeps the content over the area along the scrolled axes.
    void Clamp();
    // Moves the content the least that shows all of `child` (a rect under the content), as far
    // as the content reaches.
    void ScrollTo(const RectTransform& child);

private:
    ObjectPtr<RectTransform> _content;
    bool _dragging = false;
};
