// A playground for the pointer input and the tutorials ("game --scene=input"): the touch
// surface over a ground seen by a turned camera, the pointer state and the last drag vectors
// on screen, an arrow on the ground along the world drag direction, and buttons and keys that
// play the tutorials, switch the input and the direction convention.
#pragma once

#include "game/input/input_controller.h"
#include "game/tutorials/fake_cursor.h"
#include "game/tutorials/tutorial_views.h"

struct InputPlayground {
    ObjectPtr<InputController> input;
    TutorialLayer tutorials;
    ObjectPtr<Text> status;            // the pointer state and the last events
    ObjectPtr<GameObject> arrow;       // on the ground, along the last world drag direction
    ObjectPtr<FakeCursor> fakeCursor;  // off until C is pressed
};

// The camera's yaw: a drag straight up the screen points the arrow this way on the ground.
inline constexpr float kPlaygroundCameraYaw = 30.0f;

// Builds the scene in the current engine and plays the tap tutorial, as a level start does.
// Keys: T and D play the tap and drag tutorials, S stops the one playing, O toggles the
// input, R resets it, I steps through the direction conventions, C switches the fake cursor.
InputPlayground& BuildInputPlayground();
