// The world passes of the OpenGL backend: the main light's shadow map, the lit meshes drawn
// instanced (one call per batch of the gathered frame), and the particle and trail effects.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/gl/gl_api.h"
#include "platform/render/gl/gl_common.h"
#include "platform/render/render_frame.h"

class GlWorld {
public:
    // `shadowMapSize` texels on a side; 0 draws no shadows.
    explicit GlWorld(int shadowMapSize);
    ~GlWorld();
    GlWorld(const GlWorld&) = delete;
    GlWorld& operator=(const GlWorld&) = delete;

    // Draws into the bound framebuffer (`viewport` pixels); the shadow pass binds its own and
    // binds `target` back. Returns the draw calls made.
    size_t Draw(const RenderFrame& frame, GLuint target, int width, int height, SpriteTextures& sprites);

private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        uint64_t version = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    struct Instance {
        Matrix4x4 model;
        Color color;
        Vector4 params;  // x: rim strength
    };

    GLuint _meshProgram = 0, _depthProgram = 0, _effectProgram = 0;
    GLuint _instanceVbo = 0, _effectVbo = 0, _effectVao = 0;
    GLuint _shadowFbo = 0, _shadowMap = 0;
    int _shadowMapSize = 0;
    std::unordered_map<const Mesh*, GpuMesh> _meshes;
    std::vector<Instance> _instances;
    int64_t _framesSincePrune = 0;
    size_t _drawCalls = 0;

    struct MeshUniforms {
        GLint viewProjection, shadowViewProjection, lightDirection, lightColor, ambient, cameraPosition,
            shadows, shadowMap, shadowTexel, normalOffset;
    } _mu{};
    GLint _depthViewProjection = -1, _effectViewProjection = -1, _effectMode = -1, _effectTexture = -1;

    void CreateShadowMap();
    GpuMesh& Upload(const MeshPtr& mesh);
    static void FreeMesh(GpuMesh& m);
    void PruneMeshes();
    void UploadInstances(const RenderFrame& frame);
    void DrawBatch(const RenderFrame& frame, const MeshBatch& batch);
    void DrawShadowMap(const RenderFrame& frame);
    void DrawMeshes(const RenderFrame& frame, bool transparent);
    void DrawEffects(const RenderFrame& frame, SpriteTextures& sprites);
};
