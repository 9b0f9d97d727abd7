// Where the in-game HUD's parts go on a screen of a given size: a portrait layout (counters on
// top with the combo under them, the weapon bar and a status row below) and a landscape one
// (counters in the top corners, level, combo and tutorial in side columns, the bar in a
// bottom band). The parts never overlap; what is left between them is the field's view.
#pragma once

#include "platform/core/math.h"
#include "platform/ui/ui.h"

struct HudLayout {
    bool landscape = false;
    float canvasScale = 1;  // screen pixels per canvas unit (the panels' reference scaling)
    float barScale = 2;     // canvas units per unit of the weapon bar
    // Screen pixels, origin bottom left.
    UiRect kills, level, coins;  // the top row
    UiRect combo, words;         // the combo counter and the praise word
    UiRect tutorial;             // the tutorial's instruction line
    UiRect bar, cooldown;        // the weapon bar and the cooldown disc
    UiRect weapon;               // where the held weapon's model shows, clear of the field
    UiRect field;                // the view the field is framed in: nothing else is there
};

// For a screen of `screen` pixels; `barContent` is the width of the bar's buttons in bar units
// (0 until they are built), which the bar's strip is no wider than in landscape.
HudLayout LayOutHud(Vector2 screen, float barContent = 0);
