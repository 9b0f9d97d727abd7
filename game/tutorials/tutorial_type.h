// The kinds of tutorial the tutorial controller can play.
#pragma once

enum class TutorialType {
    Tap = 0,   // a pulsing hand, finished by the next pointer down
    Drag = 1,  // a hand swinging left and right, finished by the next recognised drag
};
