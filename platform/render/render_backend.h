// The seam between the renderer and its two backends; only the renderer includes it.
#pragma once

#include <memory>

#include "platform/render/png.h"
#include "platform/render/render.h"
#include "platform/render/render_frame.h"

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void PollEvents() {}
    virtual void Draw(const RenderFrame& frame) = 0;
    virtual bool ReadFrame(PixelImage&) const { return false; }
    // Drawable pixels; zero when there is no window.
    virtual Vector2 WindowSize() const { return {0, 0}; }
    // Draw calls of the last frame: all of them, and the world's (shadows, meshes, effects).
    virtual size_t DrawCalls() const { return 0; }
    virtual size_t WorldDrawCalls() const { return 0; }
};

std::unique_ptr<RenderBackend> MakeNullBackend();
std::unique_ptr<RenderBackend> MakeGlBackend(const RenderDefinition& definition);
