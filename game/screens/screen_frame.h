// A rect that covers its whole canvas even where its parent is no rect (a view's root), so a
// panel's parts can anchor to the screen's edges and corners at any window size. A frame with a
// scale lays its parts out in larger units (2: a part authored for a 540 x 960 screen on a
// canvas of 1080 x 1920 units).
#pragma once

#include "platform/core/component.h"
#include "platform/ui/ui.h"

struct ScreenFrameDefinition {
    float scale = 1;  // canvas units per frame unit
};

class ScreenFrame final : public Behaviour {
public:
    using Definition = ScreenFrameDefinition;
    explicit ScreenFrame(const Definition& d = {}) : _scale(d.scale > 0 ? d.scale : 1) {}

    // Sizes the rect to its root canvas now.
    void Fit();
    float Scale() const { return _scale; }
    void SetScale(float scale) {
        if (scale > 0) _scale = scale;
        Fit();
    }

protected:
    void Awake() override { Fit(); }
    void OnEnable() override { Fit(); }
    void Update() override { Fit(); }

private:
    float _scale;
};
