/*
 * Implements the UI components: canvases fitted to the screen, rects placed by anchors, graphics
 * with their fill and text, and buttons and scroll areas that react to the pointer. A new screen
 * size goes to each attached root canvas, whose rect is resized; the rects below are then put back
 * at their anchored positions. Rects and text runs are worked out when asked for and cached until
 * something they depend on changes. A rect is expressed in its own space with the pivot at the
 * origin, so comparing it with another rect needs a conversion or a parent-child link. Pointer
 * handlers turn events into a tint, a click or a move of the scrolled content.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/tween.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/instances.h"
#include "platform/ui/canvas_scaler.h"

// ---- Canvas --------------------------------------------------------------------------------

Canvas::Canvas() { Instances<Canvas>::Add(this); }

// SetScreenSize walks this list of raw pointers, so a canvas has to leave it before it is gone.
Canvas::~Canvas() { Instances<Canvas>::Remove(this); }

void Canvas::SetSortingOrder(int order) {
    if (order == _sortingOrder) return;
    _sortingOrder = order;
    // Setting the order it already has returns above, so the version stands still when nothing
    // changed.
    ++s_sortingVersion;
}

// Picks up the stored screen size for a canvas that wakes after SetScreenSize last ran.
void Canvas::Awake() { FitScreen(); }

// The search starts at the parent so that the canvas does not find itself.
bool Canvas::IsRootCanvas() const {
    const Transform* parent = transform().Parent();
    return !parent || !parent->gameObject().GetComponentInParent<Canvas>();
}

// Walks to the top without stopping, so the outermost canvas wins. A nested canvas cannot use its
// own factor, because FitScreen returns before setting it.
float Canvas::ScaleFactor() const {
    const Canvas* root = this;
    for (const Transform* t = transform().Parent(); t; t = t->Parent())
        if (const auto* c = t->gameObject().GetComponent<Canvas>()) root = c;
    return root->_scaleFactor;
}

// Makes a root canvas cover the screen in scaled units: at 1920 x 1080 and a factor of 2 the rect
// is 960 x 540, and the local scale of 2 brings it back to full size. Equal anchors make the size
// delta the whole size, and the zero pivot puts the lower left corner at the origin.
void Canvas::FitScreen() {
    auto* rect = dynamic_cast<RectTransform*>(&transform());
    if (!rect || !IsRootCanvas()) return;
    const auto* scaler = GetComponent<CanvasScaler>();
    _scaleFactor = scaler && scaler->IsScaling() ? scaler->ScaleFactorFor(s_screenSize) : 1.0f;
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetLocalScale({_scaleFactor, _scaleFactor, _scaleFactor});
    rect->SetSizeDelta(s_screenSize / _scaleFactor);
    // Comes last because the anchor and pivot setters above write the local position themselves to
    // keep the anchored one.
    rect->SetLocalPosition(Vectors::Zero);
}

void Canvas::SetScreenSize(Vector2 size) {
    s_screenSize = size;
    // Without an engine the size is just stored; canvases read it in Awake.
    if (!Engine::Exists()) return;
    // Canvases join the list in their constructor, so one that is not attached to an object yet
    // can turn up here and is skipped.
    for (Canvas* canvas : Instances<Canvas>::All())
        if (canvas->Attached()) canvas->FitScreen();
}

// ---- RectTransform -------------------------------------------------------------------------

namespace {
UiRect ParentRect(const Transform& t) {
    if (auto* parent = dynamic_cast<const RectTransform*>(t.Parent())) return parent->Rect();
    return {};
}
}  // namespace

// The point in the parent's space from which the anchored position is measured. For a parent
// spanning -50 to 50, anchors 0 and 1 with pivot 0.5 give -50 + 100 * 0.5 = 0, the middle; both
// anchors at 1 give 50, the far edge.
Vector2 RectTransform::AnchorReference() const {
    const UiRect parent = ParentRect(*this);
    return parent.min + parent.Size() * (_anchorMin + (_anchorMax - _anchorMin) * _pivot);
}

// Derived on each call and not stored: the local position is what is kept. A change of the
// parent's rect would therefore shift this value, which is why Reshape restores it.
Vector2 RectTransform::AnchoredPosition() const {
    const Vector3& p = LocalPosition();
    return Vector2{p.x, p.y} - AnchorReference();
}

void RectTransform::SetAnchoredPosition(Vector2 a) {
    const Vector2 p = AnchorReference() + a;
    SetLocalPosition({p.x, p.y, LocalPosition().z});
}

namespace {
// The anchored positions of the rects under `t`, parents before their children.
void CollectAnchored(const Transform& t, std::vector<std::pair<RectTransform*, Vector2>>& out) {
    // A child that is a plain Transform ends the walk on its branch. Rects below it do not take
    // their place from a RectTransform parent, so a change up here does not reach them.
    for (Transform* child : t.Children())
        if (auto* rect = dynamic_cast<RectTransform*>(child)) {
            out.emplace_back(rect, rect->AnchoredPosition());
            CollectAnchored(*rect, out);
        }
}
}  // namespace

// A rect's children are placed from its size and pivot: when those change, every rect below
// is put back at its anchored position, so a resized screen keeps its layout.
template <typename Change>
void RectTransform::Reshape(Change&& change) {
    if (ChildCount() == 0) {
        change();
        _rectVersion = ~0ull;
        return;
    }
    std::vector<std::pair<RectTransform*, Vector2>> anchored;
    // Has to run before change(), while the old rects still apply. A child at -10 from the right
    // edge of a parent 100 wide, with pivot 0, sits at x 90; once the parent is 200 wide the same
    // -10 puts it at 190.
    CollectAnchored(*this, anchored);
    change();
    // Rect() trusts its cache as long as Version() matches, and change() sets plain fields, so the
    // cached rect is dropped by hand.
    _rectVersion = ~0ull;
    for (auto& [rect, position] : anchored) rect->SetAnchoredPosition(position);
}

// Anchors and pivot change the anchor point; the anchored position is kept.
void RectTransform::SetAnchorMin(Vector2 v) {
    const Vector2 a = AnchoredPosition();
    Reshape([&] { _anchorMin = v; });
    // Reshape restores the rects below, not this one, whose own anchor point has moved as well.
    SetAnchoredPosition(a);
}
void RectTransform::SetAnchorMax(Vector2 v) {
    const Vector2 a = AnchoredPosition();
    Reshape([&] { _anchorMax = v; });
    SetAnchoredPosition(a);
}
void RectTransform::SetPivot(Vector2 v) {
    const Vector2 a = AnchoredPosition();
    Reshape([&] { _pivot = v; });
    SetAnchoredPosition(a);
}
// The size plays no part in this rect's own anchor point, so its position needs no repair, unlike
// in the setters above. The early return spares the walk over everything below.
void RectTransform::SetSizeDelta(Vector2 v) {
    if (v == _sizeDelta) return;
    Reshape([&] { _sizeDelta = v; });
}

// The anchor span takes its share of the parent's size and the size delta is added. With a parent
// 200 wide, anchors 0 and 1 and a delta of -20, the width is 180, and pivot 0.5 makes it run from
// -90 to 90.
UiRect RectTransform::Rect() const {
    const uint64_t version = Version();
    if (version == _rectVersion) return _rect;
    const Vector2 size = ParentRect(*this).Size() * (_anchorMax - _anchorMin) + _sizeDelta;
    const Vector2 min = -size * _pivot;
    _rect = {min, min + size};
    _rectVersion = version;
    return _rect;
}

// World x and y count as screen pixels, as FitScreen arranges. The point is given the rect's own z
// so that it lies in the plane through its pivot.
bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    const Vector3 local = InverseTransformPoint({screenPoint.x, screenPoint.y, Position().z});
    return Rect().Contains({local.x, local.y});
}

Tween RectTransform::DOAnchorPos(Vector2 end, float duration) {
    return Tween::To([this] { return AnchoredPosition(); }, [this](Vector2 v) { SetAnchoredPosition(v); },
                     end, duration)
        .SetTarget(*this);
}

Tween RectTransform::DOAnchorPosX(float end, float duration) {
    return Tween::To([this] { return AnchoredPosition().x; },
                     [this](float x) {
                         // Reads y afresh at each step, so a vertical move made while the tween
                         // runs is kept.
                         SetAnchoredPosition({x, AnchoredPosition().y});
                     },
                     end, duration)
        .SetTarget(*this);
}

// ---- Graphic -------------------------------------------------------------------------------

Color Graphic::DisplayColor() const {
    // The tint is multiplied in at display time and leaves _color alone, so a button's tint and a
    // colour tween can act on the same graphic: 0.5 tinted by 0.8 shows as 0.4.
    return {_color.r * _tint.r, _color.g * _tint.g, _color.b * _tint.b, _color.a * _tint.a};
}

Graphic::Graphic() { Instances<Graphic>::Add(this); }

Graphic::~Graphic() { Instances<Graphic>::Remove(this); }

RectTransform* Graphic::Rect() const { return dynamic_cast<RectTransform*>(&transform()); }

Canvas* Graphic::GetCanvas() const { return gameObject().GetComponentInParent<Canvas>(); }

Tween Graphic::DOColor(Color end, float duration) {
    return Tween::To([this] { return _color; }, [this](Color c) { _color = c; }, end, duration)
        .SetTarget(*this);
}

Tween Graphic::DOFade(float endAlpha, float duration) {
    return Tween::To([this] { return _color.a; }, [this](float a) { _color.a = a; }, endAlpha, duration)
        .SetTarget(*this);
}

// ---- Image ---------------------------------------------------------------------------------

void Image::SetFillAmount(float amount) { _fillAmount = std::clamp(amount, 0.0f, 1.0f); }

namespace {
// The point where the ray from the centre at `degrees` (clockwise from up) leaves the unit square.
Vector2 SquareEdge(float degrees) {
    const float r = glm::radians(degrees);
    const Vector2 d{std::sin(r), std::cos(r)};
    // Stretches the direction until its longer component reaches 0.5. At 45 degrees both are about
    // 0.707, which gives the corner (1, 1); at 90 degrees the result is (1, 0.5). Sine and cosine
    // are not zero together, so the divisor is above 0.
    const float reach = 0.5f / std::max(std::abs(d.x), std::abs(d.y));
    return Vector2{0.5f, 0.5f} + d * reach;
}

float OriginAngle(FillOrigin origin) {
    switch (origin) {
        case FillOrigin::Top:
            return 0;
        case FillOrigin::Right:
            return 90;
        case FillOrigin::Bottom:
            return 180;
        case FillOrigin::Left:
            return 270;
    }
    return 0;
}
}  // namespace

// Writes the visible part as a polygon in the unit square, y up, and returns its point count;
// entries of `out` past the count are left as they were, and 0 means nothing is visible. Quads run
// counter-clockwise, while a radial fill follows its sweep direction.
size_t Image::FillPolygon(FillPoints& out) const {
    size_t n = 0;
    const auto add = [&](Vector2 p) { out[n++] = p; };
    const auto quad = [&](Vector2 lo, Vector2 hi) {
        add(lo), add({hi.x, lo.y}), add(hi), add({lo.x, hi.y});
        return n;
    };
    const float f = _type == ImageType::Filled ? _fillAmount : 1.0f;
    if (f <= 0) return 0;
    // A full fill is the plain square for every method, so the radial case below deals with sweeps
    // under 360 degrees.
    if (_type != ImageType::Filled || f >= 1) return quad({0, 0}, {1, 1});
    switch (_fillMethod) {
        case FillMethod::Horizontal:
            // Origins other than Right fill from the left. A quarter from the right covers x from
            // 0.75 to 1.
            if (_fillOrigin == FillOrigin::Right) return quad({1 - f, 0}, {1, 1});
            return quad({0, 0}, {f, 1});
        case FillMethod::Vertical:
            if (_fillOrigin == FillOrigin::Top) return quad({0, 1 - f}, {1, 1});
            return quad({0, 0}, {1, f});
        case FillMethod::Radial360: {
            // Centre, the start edge point, every corner swept past (in sweep order), the end
            // edge point: at most 7 points.
            const float start = OriginAngle(_fillOrigin);
            // Half a clockwise fill from the top sweeps 180 degrees: the centre, (0.5, 1), the
            // corners (1, 1) and (1, 0) at 45 and 135, then (0.5, 0).
            const float sweep = 360.0f * f;
            const float sign = _fillClockwise ? 1.0f : -1.0f;
            add({0.5f, 0.5f});
            add(SquareEdge(start));
            float along[4];
            size_t corners = 0;
            for (float corner = 45; corner < 360; corner += 90) {
                // The angle from the start to this corner, measured in the sweep direction; adding
                // 720 keeps fmod's argument positive. Clockwise from the left (270) the corners
                // come out as 135, 225, 315 and 45, which is why they are sorted afterwards.
                float a = std::fmod(corner - start + 720.0f, 360.0f);
                if (!_fillClockwise) a = 360.0f - a;
                // Strict on both sides: a corner lying exactly on the start or end is already
                // added as that edge point.
                if (a > 0 && a < sweep) along[corners++] = a;
            }
            // At most four corners: an insertion sort (std::sort's unrolled form trips a
            // bounds warning in g++ 12 on so small an array).
            for (size_t i = 1; i < corners; ++i)
                for (size_t j = i; j > 0 && along[j] < along[j - 1]; --j) std::swap(along[j], along[j - 1]);
            for (size_t i = 0; i < corners; ++i) add(SquareEdge(start + sign * along[i]));
            add(SquareEdge(start + sign * sweep));
            return n;
        }
    }
    return 0;
}

std::vector<Vector2> Image::FillPolygon() const {
    FillPoints points;
    const size_t n = FillPolygon(points);
    return {points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n)};
}

// The borders as fractions of the rect, in the order left, bottom, right, top. Borders of 20 and
// 20 on a rect 100 wide give 0.2 each; on one 20 wide they are halved to 10 and give 0.5 each,
// meeting in the middle. An empty rect returns zeros before its size is divided by.
Vector4 Image::SliceFractions() const {
    if (_type != ImageType::Sliced || !_sprite || !_sprite->HasBorder()) return {0, 0, 0, 0};
    const RectTransform* rect = Rect();
    if (!rect) return {0, 0, 0, 0};
    const Vector2 size = rect->Rect().Size();
    if (size.x <= 0 || size.y <= 0) return {0, 0, 0, 0};
    const Vector4& b = _sprite->border;
    // Opposite borders that do not fit shrink together, keeping their proportion.
    const float sx = std::min(1.0f, size.x / std::max(b.x + b.z, 1e-6f));
    // The tiny lower bound prevents a division by zero when neither side has a border; the scale
    // is then 1.
    const float sy = std::min(1.0f, size.y / std::max(b.y + b.w, 1e-6f));
    return {b.x * sx / size.x, b.y * sy / size.y, b.z * sx / size.x, b.w * sy / size.y};
}

// ---- Text ----------------------------------------------------------------------------------

void Text::SetText(std::string text) {
    // Setting the same text again keeps the parsed runs.
    if (text == _text) return;
    _text = std::move(text);
    _runsValid = false;
}

void Text::SetFontSize(float size) {
    _fontSize = size;
    _runsValid = false;
}

void Text::SetSupportRichText(bool on) {
    _richText = on;
    _runsValid = false;
}

const std::vector<TextRun>& Text::Runs() const {
    // The setters of Text clear the flag, but a colour tween does not, so the colour of the last
    // parse is compared too. The returned list is rewritten by the next parse, so callers should
    // not hold on to its contents across changes.
    if (_runsValid && _runsColor == GetColor()) return _runs;
    const TextStyle base{.color = GetColor(), .size = _fontSize};
    if (_richText) {
        RichText::Parse(_text, base, _runs);
    } else {
        // One run for plain text and none for empty text, as the parser gives; an existing run's
        // string is reused.
        _runs.resize(_text.empty() ? 0 : 1);
        if (!_runs.empty()) _runs[0].text.assign(_text), _runs[0].style = base;
    }
    _runsColor = GetColor();
    _runsValid = true;
    return _runs;
}

std::string Text::PlainText() const {
    std::string out;
    for (const TextRun& run : Runs()) out += run.text;
    return out;
}

// ---- Button --------------------------------------------------------------------------------

void Button::Awake() {
    // A target set before waking is kept; otherwise the graphic on the same object is taken.
    if (!_targetGraphic) _targetGraphic = GetComponent<Graphic>();
    RefreshTint();
}

// The event system does not deliver to inactive components, so a button disabled while held would
// miss its release; the press is ended here.
void Button::OnDisable() {
    _pressed = false;
    RefreshTint();
}

void Button::SetInteractable(bool on) {
    _interactable = on;
    if (!on) _pressed = false;
    RefreshTint();
}

void Button::SetTargetGraphic(Graphic* g) {
    _targetGraphic = g;
    RefreshTint();
}

void Button::RefreshTint() {
    Graphic* g = _targetGraphic.Get();
    if (!g) return;
    // Disabled takes precedence over pressed.
    g->SetTint(!_interactable ? DisabledColor : _pressed ? PressedColor : NormalColor);
}

void Button::OnPointerDown(const PointerEventData&) {
    if (!_interactable || !IsActiveAndEnabled()) return;
    _pressed = true;
    RefreshTint();
}

// Has no check for interactable, so a release clears the press in any state.
void Button::OnPointerUp(const PointerEventData&) {
    _pressed = false;
    RefreshTint();
}

void Button::OnPointerClick(const PointerEventData&) {
    // The release is delivered before the click, and a handler may have switched the button off in
    // between, so the state is checked again.
    if (!_interactable || !IsActiveAndEnabled()) return;
    if (AnyClicked.HasListeners()) AnyClicked.Raise(*this);
    if (OnClick.HasListeners()) OnClick.Raise();
}

// ---- ScrollRect ----------------------------------------------------------------------------

namespace {
// Converts both ends of the move and subtracts, so the parent's position cancels out while its
// scale and rotation count. Under a canvas scaled by 2, a drag of 10 pixels is a move of 5 units.
Vector2 ScreenDeltaInParent(const Transform& t, Vector2 screenPoint, Vector2 screenDelta) {
    const Transform* parent = t.Parent();
    if (!parent) return screenDelta;
    const float z = parent->Position().z;
    const Vector3 to = parent->InverseTransformPoint({screenPoint, z});
    const Vector3 from = parent->InverseTransformPoint({screenPoint - screenDelta, z});
    return {to.x - from.x, to.y - from.y};
}
}  // namespace

void ScrollRect::OnBeginDrag(const PointerEventData&) { _dragging = IsActiveAndEnabled(); }

void ScrollRect::OnDrag(const PointerEventData& e) {
    RectTransform* content = _content.Get();
    if (!_dragging || !content) return;
    // The pointer's move in screen pixels, as a move in the content's parent space.
    const Vector2 delta = ScreenDeltaInParent(*content, e.position, e.delta);
    Vector2 p = content->AnchoredPosition();
    if (Horizontal) p.x += delta.x;
    if (Vertical) p.y += delta.y;
    content->SetAnchoredPosition(p);
    // The pointer may have pulled the content past its end; this brings it back within the same
    // event.
    Clamp();
}

void ScrollRect::OnEndDrag(const PointerEventData&) { _dragging = false; }

void ScrollRect::Clamp() {
    RectTransform* content = _content.Get();
    auto* view = dynamic_cast<RectTransform*>(&transform());
    // The content must be a direct child: its local position is then in the view's space and can
    // be set against the view's rect. Its own scale and rotation do not enter the sums below.
    if (!content || !view || content->Parent() != view) return;
    const UiRect v = view->Rect();
    const UiRect c = content->Rect();
    Vector3 p = content->LocalPosition();
    // Axis by axis: a content larger than the area may not leave a gap; a smaller one sits at
    // the start (left, top).
    auto clampAxis = [](float pos, float cMin, float cMax, float vMin, float vMax, bool startAtMin) {
        if (cMax - cMin <= vMax - vMin) return startAtMin ? vMin - cMin : vMax - cMax;
        // A view from 0 to 100 and content from 0 to 300 allow positions from -200 to 0. The
        // branch above has taken the content that fits, so the lower bound is below the upper one,
        // as std::clamp requires.
        return std::clamp(pos, vMax - cMax, vMin - cMin);
    };
    if (Horizontal) p.x = clampAxis(p.x, c.min.x, c.max.x, v.min.x, v.max.x, true);
    if (Vertical) p.y = clampAxis(p.y, c.min.y, c.max.y, v.min.y, v.max.y, false);
    content->SetLocalPosition(p);
}

// Moves the content by the least that brings the child into view, on the enabled axes. The child
// may sit at any depth below the content, so its corners go through world space into the view's.
void ScrollRect::ScrollTo(const RectTransform& child) {
    RectTransform* content = _content.Get();
    auto* view = dynamic_cast<RectTransform*>(&transform());
    if (!content || !view || content->Parent() != view || !child.IsChildOf(*content)) return;
    const UiRect r = child.Rect();
    const Vector3 a = view->InverseTransformPoint(child.TransformPoint({r.min, 0}));
    const Vector3 b = view->InverseTransformPoint(child.TransformPoint({r.max, 0}));
    const UiRect v = view->Rect();
    // How far the content moves for [lo, hi] to lie within [vLo, vHi].
    auto shift = [](float lo, float hi, float vLo, float vHi) {
        // With a view from 0 to 100, an item from 120 to 150 moves by -50. The low edge is tested
        // first, so an item sticking out at both ends is lined up at its low edge.
        return lo < vLo ? vLo - lo : hi > vHi ? vHi - hi : 0.0f;
    };
    Vector3 p = content->LocalPosition();
    // Rotation or a negative scale can swap the two corners, hence the min and max.
    if (Horizontal) p.x += shift(std::min(a.x, b.x), std::max(a.x, b.x), v.min.x, v.max.x);
    if (Vertical) p.y += shift(std::min(a.y, b.y), std::max(a.y, b.y), v.min.y, v.max.y);
    content->SetLocalPosition(p);
    // The shift may open a gap at an end of the content; clamping takes that part back.
    Clamp();
}
