// The shapes a playing field can take; the field and each character's in-field test share it.
#pragma once

enum class FieldShape : int {
    Circle = 0,  // disc centred on the world origin, radius = the field radius
    Square = 1,  // axis-aligned square centred on the world origin, half side = the field radius
    NGon = 2,    // convex polygon of the corner transforms, in order
};
