/*
 * Keeps a rect as large as its canvas by refitting on awake, on enable and every frame; anchors,
 * pivot, scale and position are written only when they differ.
 */
#include "game/screens/screen_frame.h"

#include "platform/core/game_object.h"

void ScreenFrame::Fit() {
    auto* rect = dynamic_cast<RectTransform*>(&transform());
    if (!rect) return;
    Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
    auto* canvasRect = canvas ? dynamic_cast<RectTransform*>(&canvas->transform()) : nullptr;
    if (!canvasRect || canvasRect == rect) return;
    // Dividing cancels the local scale set below: a canvas 1080 units wide at scale 2 gives a rect
    // of 540.
    const Vector2 size = canvasRect->Rect().Size() / _scale;
    if (rect->AnchorMin() != Vector2{0, 0} || rect->AnchorMax() != Vector2{0, 0}) {
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({0, 0});
    }
    if (rect->Pivot() != Vector2{0, 0}) rect->SetPivot({0, 0});
    if (rect->LocalScale() != Vector3{_scale, _scale, _scale}) rect->SetLocalScale({_scale, _scale, _scale});
    rect->SetSizeDelta(size);
    if (rect->LocalPosition() != Vectors::Zero) rect->SetLocalPosition(Vectors::Zero);
}
