#include "game/scene/field_framing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRoundPoints = 48;
constexpr int kArcSteps = 6;   // per rounded corner
constexpr float kNear = 1.0f;  // metres: every point at least this far in front

void Ring(std::vector<Vector3>& points, float radius, float height) {
    for (int i = 0; i < kRoundPoints; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / kRoundPoints;
        points.push_back({radius * std::cos(a), height, radius * std::sin(a)});
    }
}

// The polygon widened by the margin: each corner pushed out along the arc from one edge's
// outward normal to the next's, the rounded corner of the widened shape, drawn out a little so
// the arc between the points stays inside.
void WidenedPolygon(std::vector<Vector3>& points, const std::vector<Vector3>& corners, float margin) {
    const size_t n = corners.size();
    Vector3 centre{0, 0, 0};
    for (const Vector3& c : corners) centre += c / static_cast<float>(n);
    const auto outward = [&](const Vector3& a, const Vector3& b) {
        Vector3 normal{b.z - a.z, 0, a.x - b.x};
        const float length = glm::length(normal);
        if (length < 1e-6f) return Vector3{0, 0, 0};
        normal /= length;
        return glm::dot(normal, (a + b) * 0.5f - centre) < 0 ? -normal : normal;
    };
    for (size_t i = 0; i < n; ++i) {
        const Vector3 corner{corners[i].x, 0, corners[i].z};
        const Vector3 before = outward(corners[(i + n - 1) % n], corners[i]);
        const Vector3 after = outward(corners[i], corners[(i + 1) % n]);
        const float turn = std::acos(std::clamp(glm::dot(before, after), -1.0f, 1.0f));
        const float reach = margin / std::cos(turn / (2 * kArcSteps));
        const float way = glm::cross(before, after).y < 0 ? -1.0f : 1.0f;  // the turn's sense about up
        for (int k = 0; k <= kArcSteps; ++k) {
            const float a = way * turn * static_cast<float>(k) / kArcSteps;
            const Vector3 d{before.x * std::cos(a) + before.z * std::sin(a), 0,
                            before.z * std::cos(a) - before.x * std::sin(a)};
            points.push_back(corner + d * (k == 0 || k == kArcSteps ? margin : reach));
        }
        points.push_back({corner.x, kStandingHeight, corner.z});
    }
}

}  // namespace

std::vector<Vector3> FieldFramePoints(FieldShape shape, float radius, const std::vector<Vector3>& corners,
                                      float margin) {
    std::vector<Vector3> points;
    switch (shape) {
        case FieldShape::Circle:
            Ring(points, radius + margin, 0);
            Ring(points, radius, kStandingHeight);
            break;
        case FieldShape::Square:
            WidenedPolygon(
                points,
                {{-radius, 0, -radius}, {radius, 0, -radius}, {radius, 0, radius}, {-radius, 0, radius}},
                margin);
            break;
        case FieldShape::NGon:
            if (corners.size() >= 3) WidenedPolygon(points, corners, margin);
            break;
    }
    if (points.empty()) Ring(points, radius + margin, 0);  // a polygon without corners
    return points;
}

float FramingPitch(const UiRect& viewport) {
    const Vector2 size = viewport.Size();
    const float aspect = size.y > 0 ? size.x / size.y : 1;
    const float t = std::clamp((aspect - 0.8f) / (1.7f - 0.8f), 0.0f, 1.0f);
    return 52.0f + (40.0f - 52.0f) * t;
}

CameraPose FramePoints(const std::vector<Vector3>& points, const FramingView& view) {
    CameraPose pose;
    pose.rotation = Quaternions::Euler({view.pitch, 0, 0});
    if (points.empty()) return pose;
    const Vector3 right = pose.rotation * Vector3{1, 0, 0}, up = pose.rotation * Vector3{0, 1, 0},
                  forward = pose.rotation * Vector3{0, 0, 1};
    Vector3 centre{0, 0, 0};
    for (const Vector3& p : points) centre += p / static_cast<float>(points.size());

    const float tanV = std::tan(glm::radians(view.fieldOfView) * 0.5f);
    const float tanH = tanV * view.screen.x / std::max(1.0f, view.screen.y);
    const auto ndc = [&](float pixels, float size) { return 2 * pixels / std::max(1.0f, size) - 1; };
    const Vector2 lo{ndc(view.viewport.min.x, view.screen.x), ndc(view.viewport.min.y, view.screen.y)};
    const Vector2 hi{ndc(view.viewport.max.x, view.screen.x), ndc(view.viewport.max.y, view.screen.y)};

    // Each point in the camera's axes from the centre; the camera sits `distance` behind it,
    // shifted by (sx, sy) across.
    std::vector<Vector3> local;
    float nearest = 1e30f;
    for (const Vector3& p : points) {
        const Vector3 d = p - centre;
        local.push_back({glm::dot(d, right), glm::dot(d, up), glm::dot(d, forward)});
        nearest = std::min(nearest, local.back().z);
    }
    // The shift that centres the points across one axis in [low, high]; the span they take.
    const auto centreAxis = [&](float distance, int axis, float tanHalf, float low, float high,
                                float& shift) {
        const auto extent = [&](float s, float& least, float& most) {
            least = 1e30f, most = -1e30f;
            for (const Vector3& q : local) {
                const float v = (q[axis] - s) / ((q.z + distance) * tanHalf);
                least = std::min(least, v), most = std::max(most, v);
            }
        };
        float a = -1000, b = 1000, least = 0, most = 0;
        for (int i = 0; i < 60; ++i) {  // the middle falls as the shift grows
            shift = (a + b) * 0.5f;
            extent(shift, least, most);
            ((least + most) * 0.5f > (low + high) * 0.5f ? a : b) = shift;
        }
        return most - least;
    };
    float sx = 0, sy = 0;
    const auto fits = [&](float distance) {
        return centreAxis(distance, 0, tanH, lo.x, hi.x, sx) <= hi.x - lo.x &&
               centreAxis(distance, 1, tanV, lo.y, hi.y, sy) <= hi.y - lo.y;
    };
    float near = kNear - nearest, far = near + 10;
    while (!fits(far) && far < 1e5f) far *= 2;
    for (int i = 0; i < 40; ++i) {
        const float middle = (near + far) * 0.5f;
        (fits(middle) ? far : near) = middle;
    }
    fits(far);  // the shifts at the distance chosen
    pose.position = centre - forward * far + right * sx + up * sy;
    return pose;
}
