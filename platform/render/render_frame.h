// What one frame draws, gathered from the scene with no graphics API: sky, lit meshes in queue
// order, blob shadows, particle and trail triangles, and UI items in canvas order. Both render
// backends draw from it, so the headless frame does the same gathering as the window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui.h"

// Sky materials name their gradient colours so; a sky without them is one colour.
inline constexpr const char* kSkyTopColor = "_TopColor";
inline constexpr const char* kSkyBottomColor = "_BottomColor";
inline constexpr int kTransparentQueue = 2500;

struct MeshDraw {
    MeshPtr mesh;
    Matrix4x4 model{1.0f};
    Color color;
    int queue = 2000;
    bool castsShadow = false;  // a rigid body's mesh
};

// A soft dark disc on the ground under a body; strength fades with the body's height.
struct ShadowDraw {
    Vector3 center;
    float radius = 0.5f;
    float strength = 0.5f;
};

struct ColorVertex {
    Vector3 position;
    Color color;
};

// A UI graphic in screen pixels: p(u, v) = origin + u * axisX + v * axisY for the rect's 0..1.
struct UiDraw {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    Vector2 origin{0, 0}, axisX{0, 0}, axisY{0, 0};
    Color color = Color::White();
    // Image: the shown part, a convex fan in rect-normalised coordinates; the sprite or none.
    std::vector<Vector2> polygon;
    std::shared_ptr<const Sprite> sprite;
    // Text: styled runs (colours already carry the graphic's tint and alpha), their sizes in
    // canvas units; `pixelScale` screen pixels per unit, so text is laid out and rasterised
    // at the size it shows.
    std::vector<TextRun> runs;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float pixelScale = 1;
    int sortingOrder = 0;

    Vector2 At(Vector2 uv) const { return origin + axisX * uv.x + axisY * uv.y; }
};

struct RenderFrame {
    int width = 1, height = 1;  // the render resolution, in pixels
    Color skyTop = Color::Black(), skyBottom = Color::Black();

    bool hasCamera = false;
    Matrix4x4 view{1.0f}, projection{1.0f};
    Vector3 cameraPosition{0, 0, 0};
    Vector3 lightDirection{0, -1, 0};
    Color lightColor = Color::White();
    Color ambient = Color::Black();

    std::vector<MeshDraw> meshes;  // queue order, creation order within a queue
    std::vector<ShadowDraw> shadows;
    std::vector<ColorVertex> effects;  // particle quads and trail ribbons, three per triangle
    std::vector<UiDraw> ui;            // drawing order

    // Empties the lists, keeping their storage.
    void Clear();
};

// Gathers the current engine's scene at the render resolution.
void GatherRenderFrame(RenderFrame& frame, int width, int height);
