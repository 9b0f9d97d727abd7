// The small scene the player shows until the game exists, shared by the renderer's tests and
// benchmarks: bodies on a ground under a gradient sky, a particle fountain, a trail, and a
// canvas with a half-filled bar, a radial gauge, a rich-text title and a button.
#pragma once

#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/render/effects.h"
#include "platform/ui/ui.h"

struct DemoScene {
    ObjectPtr<GameObject> camera;
    ObjectPtr<GameObject> redBox;  // resting on the ground in front of the camera
    ObjectPtr<Image> bar;          // horizontal fill, half, from the left
    ObjectPtr<Image> gauge;        // radial fill
    ObjectPtr<Text> title;
    ObjectPtr<Button> button;
    ObjectPtr<Text> buttonLabel;
    MaterialPtr sky;
    int clicks = 0;
};

inline const Color kDemoSkyTop{0.25f, 0.5f, 0.95f, 1};
inline const Color kDemoSkyBottom{0.85f, 0.93f, 1.0f, 1};
inline const Color kDemoBoxColor{0.9f, 0.15f, 0.1f, 1};
inline const Color kDemoBarColor{1.0f, 0.55f, 0.0f, 1};

// Builds the scene in the current engine; the canvas takes the current screen size, so make
// the renderer first. The scene outlives the returned handles' reads only while it lives.
DemoScene& BuildDemoScene();
