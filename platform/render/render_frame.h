// What one frame draws, gathered from the scene with no graphics API: sky, lit meshes grouped
// into instanced batches, the main light's shadow frustum, particle and trail triangles, and UI
// items in canvas order. Both render backends draw from it, so the headless frame does the
// same gathering as the window. Gathering reuses the frame's storage: a steady scene gathers
// without allocating.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh.h"
#include "platform/ui/draw_order.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui.h"

struct Material;

// Sky materials name their gradient colours so; a sky without them is one colour.
inline constexpr const char* kSkyTopColor = "_TopColor";
inline constexpr const char* kSkyBottomColor = "_BottomColor";
inline constexpr int kTransparentQueue = 2500;

struct MeshDraw {
    MeshPtr mesh;
    Matrix4x4 model{1.0f};
    Color color;
    int queue = 2000;
    bool castsShadow = false;
    float rim = 0;       // rim light strength, 0..1
    uint64_t order = 0;  // creation order: the renderer's instance id, then its parts
    // Where it comes from, so a frame of a scene that kept its shape reads only these again.
    const Transform* at = nullptr;
    uint64_t atVersion = 0;  // the transform's version `model` and the bounds were read at
    const Material* material = nullptr;
    Vector3 centre{0, 0, 0}, half{0, 0, 0};      // the mesh's bounds, for the shadow box
    Vector3 worldLo{0, 0, 0}, worldHi{0, 0, 0};  // the same in the world, at `model`
};

// Neighbouring meshes that draw as one instanced call: the same mesh, queue and shadow casting.
// Solid meshes are grouped by mesh within their queue; see-through ones keep their order, so
// only neighbours group.
struct MeshBatch {
    size_t first = 0, count = 0;  // into RenderFrame::meshes
    bool transparent = false;
};

// The main light's view of the shadow casters: an orthographic box from the light's side.
struct ShadowView {
    bool enabled = false;
    Matrix4x4 viewProjection{1.0f};  // world to the shadow map's -1..1 cube
    float extent = 1;                // metres the map spans on a side, for the depth bias
};

struct EffectVertex {
    Vector3 position;
    Vector2 uv;  // particles: -1..1 across the quad; trails: along 0..1 head to tail, across 0..1
    Color color;
};

// A run of effect triangles drawn alike.
struct EffectBatch {
    enum class Kind { SoftParticle, SpriteParticle, Ribbon };
    Kind kind = Kind::SoftParticle;
    std::shared_ptr<const Sprite> sprite;  // SpriteParticle's picture
    bool additive = false;
    size_t first = 0, count = 0;  // vertices, three per triangle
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
    // Sliced image: the border as fractions of the rect (left, bottom, right, top), and of the
    // sprite's texture; zero for an image drawn whole.
    Vector4 slice{0, 0, 0, 0}, sliceUv{0, 0, 0, 0};
    // Text: styled runs (colours already carry the graphic's tint and alpha; an image's item
    // keeps an earlier text's, unread), their sizes in canvas units; `pixelScale` screen pixels per unit, so
    // text is laid out and rasterised at the size it shows. The effect's colours carry the tint and alpha
    // too.
    std::vector<TextRun> runs;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool shrinkToFit = false;
    TextEffect effect;
    float pixelScale = 1;
    int sortingOrder = 0;

    Vector2 At(Vector2 uv) const { return origin + axisX * uv.x + axisY * uv.y; }
    bool IsSliced() const { return slice != Vector4{0, 0, 0, 0}; }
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
    ShadowView shadow;

    std::vector<MeshDraw> meshes;  // queue order; solid ones grouped by mesh within a queue
    std::vector<MeshBatch> batches;
    std::vector<EffectVertex> effects;  // particle quads and trail ribbons
    std::vector<EffectBatch> effectBatches;
    // Drawing order. Gathering refills the same items in place, so their lists keep storage.
    std::vector<UiDraw> ui;

    // Reused between frames so that gathering allocates nothing once the scene is steady.
    struct Scratch {
        GraphicOrder graphics;
        // The scene's structure (UI changes aside) and the renderers' draw set the meshes and
        // batches were sorted for; while both stand, a frame only reads the colours again, and
        // the poses of draws whose transforms moved.
        uint64_t meshesForStructure = ~0ull, meshesForDrawSet = ~0ull;
        std::vector<UiDraw> spareUi;  // items of frames that drew more, with their storage
        // The meshes' sort keys and the sorted draws, kept for their storage.
        struct MeshKey {
            int queue;
            const Mesh* mesh;  // solid ones only: see-through ones keep creation order
            bool castsShadow;
            uint64_t order;
            uint32_t index;
        };
        std::vector<MeshKey> meshKeys;
        std::vector<MeshDraw> sortedMeshes;
    } scratch;
};

// Gathers the current engine's scene at the render resolution.
void GatherRenderFrame(RenderFrame& frame, int width, int height);
