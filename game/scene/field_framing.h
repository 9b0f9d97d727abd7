// Framing the field: the points that must be in view (the field's edge widened by the margin
// knocked-out characters fly through, and raised to a standing figure's head), and the camera
// pose at a fixed pitch and field of view that shows all of them inside a screen rect, as
// large as it fits and centred in it.
#pragma once

#include <vector>

#include "game/field/field_shape.h"
#include "platform/core/math.h"
#include "platform/ui/ui.h"

// Metres beyond the field's edge kept in view, so a character knocked out is seen leaving.
inline constexpr float kKnockOutMargin = 2.5f;
// Metres above the ground kept in view all over the field: a figure standing at the far edge.
inline constexpr float kStandingHeight = 2.2f;

// The field's edge with the margin (on the ground) and the edge itself raised to a standing
// figure's head. Corners are the polygon's, in order (NGon only).
std::vector<Vector3> FieldFramePoints(FieldShape shape, float radius, const std::vector<Vector3>& corners,
                                      float margin = kKnockOutMargin);

struct FramingView {
    Vector2 screen{1080, 1920};  // pixels
    UiRect viewport{};           // where the points must show, pixels (origin bottom left)
    float fieldOfView = 60;      // vertical, degrees
    float pitch = 45;            // degrees below the horizon, looking along +z
};

struct CameraPose {
    Vector3 position{0, 0, 0};
    Quaternion rotation = Quaternions::Identity;
};

// The pitch the game looks down at for a viewport of that shape: steeper when it is tall, where
// the field may show rounder, flatter when it is wide.
float FramingPitch(const UiRect& viewport);

// The pose that shows every point inside the viewport, as near as it can, centred there.
CameraPose FramePoints(const std::vector<Vector3>& points, const FramingView& view);
