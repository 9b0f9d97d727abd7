// Builds the input controller on its own screen canvas with the invisible, full-screen touch
// surface under it; the scene and the tests share it.
#pragma once

#include "game/input/input_controller.h"

struct InputSurfaceDefinition {
    ::InputType inputType = InputType::LocalJoystick;
    // Canvases drawn above take their touches first (the weapon bar, buttons).
    int sortingOrder = 0;
    Transform* parent = nullptr;
};

InputController& CreateInputSurface(const InputSurfaceDefinition& definition = {});
