// Builds the tutorial layer: a canvas above the game with the tutorial controller and its two
// views (the hand graphic and the instruction line), hidden until played. The scene, the
// playground and the tests share it.
#pragma once

#include <memory>

#include "game/tutorials/drag_tutorial.h"
#include "game/tutorials/tap_tutorial.h"
#include "game/tutorials/tutorial_controller.h"

// The pointing hand, its pivot on the index fingertip.
std::shared_ptr<const Sprite> HandSprite();
inline constexpr Vector2 kHandFingertip{106.0f / 256.0f, 1.0f - 14.0f / 256.0f};

struct TutorialLayerDefinition {
    // Above the game's panels; the views take no touches, so the game still gets them.
    int sortingOrder = 50;
    Transform* parent = nullptr;
    // The views grow with the screen, as laid out for a 540 x 960 one; otherwise they keep
    // their size in pixels.
    bool scaleWithScreen = false;
};

struct TutorialLayer {
    TutorialController* controller = nullptr;
    TapTutorial* tap = nullptr;
    DragTutorial* drag = nullptr;
};

TutorialLayer CreateTutorialLayer(const TutorialLayerDefinition& definition = {});
