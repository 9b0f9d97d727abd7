// How the input controller turns a drag position into a direction.
#pragma once

enum class InputType {
    LocalJoystick = 0,      // position - press position: a joystick centred where the finger went down
    ScreenSpace = 1,        // position - screen centre
    ScaledScreenSpace = 2,  // position / screen size, 0..1 on each axis
};
