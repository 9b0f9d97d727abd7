/*
 * Runs the renderer's part of an engine frame. The constructor picks a backend and registers Draw
 * in the engine's render stage; from then on each Draw sizes the canvases and cameras, gathers the
 * scene into the one reused frame, hands it to the backend and takes the statistics from both. A
 * requested screenshot is saved last, through the same ReadFrame and WritePng path as a direct
 * one.
 */
#include "platform/render/render.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/instances.h"
#include "platform/core/log.h"
#include "platform/device/screen.h"
#include "platform/render/camera.h"
#include "platform/render/render_backend.h"
#include "platform/ui/ui.h"

namespace {
// Headless: the frame is gathered like the window's, and nothing is drawn.
class NullBackend final : public RenderBackend {
public:
    void Draw(const RenderFrame&) override {}
};
}  // namespace

std::unique_ptr<RenderBackend> MakeNullBackend() { return std::make_unique<NullBackend>(); }

RenderSystem::RenderSystem(const RenderDefinition& definition) : _kind(definition.backend) {
    _backend = _kind == RenderBackendKind::OpenGL ? MakeGlBackend(definition) : MakeNullBackend();
    // Room for a busy frame from the start (4096 effect vertices are some 680 particles, 128 UI
    // items with room for any fill), so a steady frame seldom grows a list to a new peak.
    _frame.meshes.reserve(2048);
    _frame.batches.reserve(64);
    _frame.effects.reserve(4096);
    _frame.effectBatches.reserve(32);
    _frame.ui.reserve(128);
    // Gathering the UI takes its items from the back of this list before it makes new ones, so the
    // spares get their inner storage here too.
    _frame.scratch.spareUi.resize(128);
    for (UiDraw& spare : _frame.scratch.spareUi) {
        spare.polygon.reserve(Image::kMaxFillPoints);
        spare.runs.reserve(2);
    }
    // Set only once the backend exists: if making it throws, the destructor does not run and could
    // not clear the pointer.
    s_current = this;
    ApplyScreenSize(Screen::Width(), Screen::Height());
    _stage = Engine::Current().AddStage(FrameStage::Render, [this] { Draw(); });
}

RenderSystem::~RenderSystem() {
    if (Engine::Exists()) Engine::Current().RemoveStage(_stage);
    // A renderer made later may have taken the place; it then stays current.
    if (s_current == this) s_current = nullptr;
}

void RenderSystem::PollEvents() {
    _backend->PollEvents();
    // Applied here as well as in Draw, so the engine frame that follows already works with the
    // present size.
    ApplyScreenSize(Screen::Width(), Screen::Height());
}

Vector2 RenderSystem::WindowSize() const {
    const Vector2 size = _backend->WindowSize();
    // A backend without a window reports zero, which selects the screen size.
    if (size.x > 0) return size;
    return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

// Canvases and cameras follow the render resolution, so UI hits and camera rays are in its pixels.
void RenderSystem::ApplyScreenSize(int width, int height) {
    const Vector2 size{static_cast<float>(width), static_cast<float>(height)};
    // The canvases are told only of a change, while the cameras below are compared on every call,
    // so one created since the last call gets its size too.
    if (size != _appliedSize) {
        Canvas::SetScreenSize(size);
        _appliedSize = size;
    }
    for (Camera* camera : Instances<Camera>::All())
        if (camera->PixelWidth() != width || camera->PixelHeight() != height)
            camera->SetPixelSize(width, height);
}

void RenderSystem::Draw() {
    const int width = Screen::Width(), height = Screen::Height();
    ApplyScreenSize(width, height);
    GatherRenderFrame(_frame, width, height);
    _backend->Draw(_frame);
    // Counted before the screenshot below, since ReadFrame refuses while the count is zero; a
    // request made before the first frame thus works.
    _stats.framesDrawn++;
    _stats.meshes = _frame.meshes.size();
    _stats.meshBatches = _frame.batches.size();
    _stats.shadowCasters = static_cast<size_t>(std::count_if(
        _frame.meshes.begin(), _frame.meshes.end(), [](const MeshDraw& d) { return d.castsShadow; }));
    // Effects are plain triangle lists, three vertices each: a particle's quad is six vertices, so
    // two triangles.
    _stats.effectTriangles = _frame.effects.size() / 3;
    _stats.uiItems = _frame.ui.size();
    _stats.drawCalls = _backend->DrawCalls();
    _stats.worldDrawCalls = _backend->WorldDrawCalls();
    if (!_pendingScreenshot.empty()) {
        SaveScreenshot(_pendingScreenshot);
        // Cleared even when saving failed, so a request is tried once and not on every frame.
        _pendingScreenshot.clear();
    }
}

bool RenderSystem::ReadFrame(PixelImage& out) const {
    if (_stats.framesDrawn == 0) {
        Log::Error("RenderSystem.ReadFrame: no frame has been drawn yet");
        return false;
    }
    if (!_backend->ReadFrame(out)) {
        Log::Error(
            "RenderSystem.ReadFrame: the headless renderer draws no pixels; screenshots need the window "
            "backend "
            "(SDL_VIDEODRIVER=offscreen works without a display)");
        return false;
    }
    return true;
}

bool RenderSystem::SaveScreenshot(const std::string& path) const {
    PixelImage image;
    if (!ReadFrame(image)) return false;
    if (!WritePng(path, image)) return false;
    Log::Plain("screenshot written to " + path);
    return true;
}

Vector2 WindowToScreenPoint(Vector2 windowPoint, Vector2 windowPoints, Vector2 screenPixels) {
    // A window without an area would divide by zero below; its points map to the origin.
    if (windowPoints.x <= 0 || windowPoints.y <= 0) return {0, 0};
    // Scales each axis and flips y: in a 540x960 window over a 1080x1920 screen, (135, 240)
    // becomes x = 135 * 1080 / 540 = 270 and y = (960 - 240) * 1920 / 960 = 1440.
    const Vector2 p{windowPoint.x * screenPixels.x / windowPoints.x,
                    (windowPoints.y - windowPoint.y) * screenPixels.y / windowPoints.y};
    // The far edges are included, so x can equal the full screen width.
    return glm::clamp(p, Vector2{0, 0}, screenPixels);
}
