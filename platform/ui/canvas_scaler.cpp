/*
 * Works out how many screen pixels one canvas unit takes, and makes the Canvas on the same object
 * fit the screen again when an input changes. Setters check or clamp a value before storing it, so
 * a rejected one leaves the definition as it was.
 */
#include "platform/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

namespace {
void CheckFactor(float factor) {
    // The negated test also rejects NaN, which fails every comparison.
    if (!(factor > 0)) throw std::invalid_argument("CanvasScaler: the scale factor must be positive");
}
void CheckReference(Vector2 size) {
    if (!(size.x > 0) || !(size.y > 0))
        throw std::invalid_argument("CanvasScaler: the reference resolution must be positive");
}
float ClampMatch(float match) { return match > 0 ? std::min(match, 1.0f) : 0.0f; }  // NaN reads as 0
}  // namespace

CanvasScaler::CanvasScaler(const Definition& definition) : _d(definition) {
    CheckFactor(_d.scaleFactor);
    CheckReference(_d.referenceResolution);
    _d.matchWidthOrHeight = ClampMatch(_d.matchWidthOrHeight);
}

float CanvasScaler::ScaleFactorFor(const Definition& d, Vector2 screen) {
    if (d.uiScaleMode == ScaleMode::ConstantPixelSize) return d.scaleFactor;
    if (!(screen.x > 0) || !(screen.y > 0)) return 1;
    const float byWidth = std::log2(screen.x / d.referenceResolution.x);
    const float byHeight = std::log2(screen.y / d.referenceResolution.y);
    // With reference 1080x1920 and match 0.5, a 2160x1920 screen gives logs 1 and 0, a blend of
    // 0.5 and a factor of about 1.41.
    return std::exp2(byWidth + (byHeight - byWidth) * d.matchWidthOrHeight);
}

void CanvasScaler::SetUiScaleMode(ScaleMode mode) {
    _d.uiScaleMode = mode;
    Refit();
}

void CanvasScaler::SetScaleFactor(float factor) {
    CheckFactor(factor);
    _d.scaleFactor = factor;
    Refit();
}

void CanvasScaler::SetReferenceResolution(Vector2 size) {
    CheckReference(size);
    _d.referenceResolution = size;
    Refit();
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    _d.matchWidthOrHeight = ClampMatch(match);
    Refit();
}

void CanvasScaler::OnEnable() {
    _scaling = true;
    Refit();
}

void CanvasScaler::OnDisable() {
    _scaling = false;
    Refit();
}

void CanvasScaler::Refit() {
    // Setters may run before the component is attached, when there is no canvas to look up.
    if (!Attached()) return;
    if (auto* canvas = GetComponent<Canvas>()) canvas->FitScreen();
}
