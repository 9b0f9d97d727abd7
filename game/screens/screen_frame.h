// A rect that covers its whole canvas even where its parent is no rect (a view's root), so a
// panel's parts can anchor to the screen's edges and corners at any window size.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/ui.h"

class ScreenFrame final : public Behaviour {
public:
    // Sizes the rect to its root canvas now.
    void Fit();

protected:
    void Awake() override { Fit(); }
    void OnEnable() override { Fit(); }
    void Update() override { Fit(); }
};
