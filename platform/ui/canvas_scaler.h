// The scale of a root canvas: UI authored in canvas units at a reference resolution lays out
// the same on every screen, in proportion, as mobile screens need.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"

enum class ScaleMode {
    ConstantPixelSize,    // a fixed number of screen pixels per canvas unit
    ScaleWithScreenSize,  // the reference resolution's layout, scaled to the screen
};

// Sits beside a root Canvas; the canvas takes its factor whenever it fits the screen.
class CanvasScaler : public Behaviour {
public:
    struct Definition {
        ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
        float scaleFactor = 1;                    // constant pixel size: pixels per unit
        Vector2 referenceResolution{1080, 1920};  // the screen the UI was authored for
        // 0 follows the width, 1 the height; between, a blend in log2 space, so a screen twice
        // as wide and half as tall as the reference keeps the scale at 0.5.
        float matchWidthOrHeight = 0.5f;
    };

    CanvasScaler() : CanvasScaler(Definition{}) {}
    // Throws std::invalid_argument for a scale factor or reference size that is not positive.
    explicit CanvasScaler(const Definition& definition);

    ScaleMode UiScaleMode() const { return _d.uiScaleMode; }
    void SetUiScaleMode(ScaleMode mode);
    float ScaleFactor() const { return _d.scaleFactor; }
    void SetScaleFactor(float factor);
    Vector2 ReferenceResolution() const { return _d.referenceResolution; }
    void SetReferenceResolution(Vector2 size);
    float MatchWidthOrHeight() const { return _d.matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match);  // clamped to 0..1

    // Screen pixels per canvas unit on a screen of `screen` pixels.
    static float ScaleFactorFor(const Definition& definition, Vector2 screen);
    float ScaleFactorFor(Vector2 screen) const { return ScaleFactorFor(_d, screen); }
    // Between the enable and disable moments; a canvas scales only then.
    bool IsScaling() const { return _scaling; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Definition _d;
    bool _scaling = false;

    void Refit();
};
