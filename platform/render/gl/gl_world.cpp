/*
 * Draws a gathered frame's 3D content: an optional depth-only pass from the light, then opaque
 * meshes, transparent meshes and effects. Draw drives it all. It first packs the instance data of
 * the whole frame into one shared buffer, so a batch is just a range of it that DrawBatch points
 * the attributes at, for the shadow and lit passes alike. Geometry reaches the GPU on first use,
 * cached by the mesh's address, and leaves some time after its last owner lets go. Programs,
 * buffers and the shadow map are made in the constructor, so a GL context must be current from
 * construction to destruction.
 */
#include "platform/render/gl/gl_world.h"

#include <cstddef>

namespace {

// Per instance: the model matrix (locations 2-5), the colour (6) and parameters (7: rim).
constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aParams;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out float vRim;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    mat3 m = mat3(model);
    // The cofactor matrix is the inverse transpose up to a scale, which normalising removes.
    mat3 normalMatrix = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    float handedness = sign(dot(m[0], cross(m[1], m[2])));
    vNormal = normalMatrix * aNormal * handedness;
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vColor = aColor;
    vRim = aParams.x;
    gl_Position = uViewProjection * world;
})";

// Soft toon light: a short ramp from shade to light mixed with plain diffuse; shadows from a
// 3x3 grid of filtered depth comparisons (soft edges); a gentle rim along the silhouette.
constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
in float vRim;
uniform mat4 uShadowViewProjection;
uniform float uNormalOffset;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform int uShadows;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
out vec4 oColor;
// Looked up a little off the surface, so a face does not shadow itself.
float Lit(vec3 n) {
    if (uShadows == 0) return 1.0;
    vec3 p = (uShadowViewProjection * vec4(vWorld + n * uNormalOffset, 1.0)).xyz * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z < 0.0) return 1.0;
    p.z = min(p.z, 1.0);
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel * 1.5, p.z));
    return lit / 9.0;
}
void main() {
    vec3 n = normalize(vNormal);
    float facing = dot(n, -uLightDirection);
    float diffuse = mix(max(facing, 0.0), smoothstep(0.0, 0.3, facing), 0.5);
    float light = diffuse > 0.0 ? diffuse * Lit(n) : 0.0;
    vec3 toEye = normalize(uCameraPosition - vWorld);
    float rim = vRim * pow(1.0 - max(dot(n, toEye), 0.0), 3.0);
    vec3 color = vColor.rgb * (uAmbient + uLightColor * light) + rim * mix(vec3(1.0), uLightColor, 0.5);
    oColor = vec4(color, vColor.a);
})";

// Keeps the attribute locations of kMeshVertex, so DrawBatch can set up one layout for both
// programs; the normal, colour and parameters are simply not read here.
constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uViewProjection;
void main() {
    gl_Position = uViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
})";
// Depth is written without any fragment output, and the shadow framebuffer has no colour
// attachment to write to.
constexpr const char* kDepthFragment = R"(#version 330 core
void main() {})";

// Mode 0 a ribbon fading out across its width, 1 a soft round particle, 2 a sprite particle.
constexpr const char* kEffectVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
})";
// Mode 0 reads vUv.y as 0 to 1 across the ribbon: full strength around 0.5, fading from 0.775 to
// nothing at 1, and likewise on the other side. Modes 1 and 2 read vUv as -1 to 1 about the
// centre; mode 2 flips y, so (-1, 1) samples texture coordinate (0, 0).
constexpr const char* kEffectFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform int uMode;
uniform sampler2D uTexture;
out vec4 oColor;
void main() {
    vec4 c = vColor;
    if (uMode == 0) {
        c.a *= 1.0 - smoothstep(0.55, 1.0, abs(vUv.y * 2.0 - 1.0));
    } else if (uMode == 1) {
        float r = length(vUv);
        c.a *= exp(-2.5 * r * r) * (1.0 - smoothstep(0.75, 1.0, r));
    } else {
        c *= texture(uTexture, vec2(vUv.x * 0.5 + 0.5, 0.5 - vUv.y * 0.5));
    }
    if (c.a <= 0.002) discard;
    oColor = c;
})";

// Locations 0 and 1 come from the mesh's own vertex buffer; the six from here on come from the
// instance buffer. The number must match the layouts in both mesh vertex shaders.
constexpr GLuint kFirstInstanceAttribute = 2;

}  // namespace

GlWorld::GlWorld(int shadowMapSize) : _shadowMapSize(shadowMapSize) {
    _meshProgram = LinkProgram(kMeshVertex, kMeshFragment);
    _depthProgram = LinkProgram(kDepthVertex, kDepthFragment);
    _effectProgram = LinkProgram(kEffectVertex, kEffectFragment);
    const auto at = [this](const char* name) { return glGetUniformLocation(_meshProgram, name); };
    // Filled by position, so this order must follow the fields of MeshUniforms. They are all
    // GLint, so two swapped entries would still compile and send values to the wrong uniforms.
    _mu = {at("uViewProjection"), at("uShadowViewProjection"), at("uLightDirection"), at("uLightColor"),
           at("uAmbient"),        at("uCameraPosition"),       at("uShadows"),        at("uShadowMap"),
           at("uShadowTexel"),    at("uNormalOffset")};
    _depthViewProjection = glGetUniformLocation(_depthProgram, "uViewProjection");
    _effectViewProjection = glGetUniformLocation(_effectProgram, "uViewProjection");
    _effectMode = glGetUniformLocation(_effectProgram, "uMode");
    _effectTexture = glGetUniformLocation(_effectProgram, "uTexture");

    glGenBuffers(1, &_instanceVbo);
    glGenBuffers(1, &_effectVbo);
    glGenVertexArrays(1, &_effectVao);
    glBindVertexArray(_effectVao);
    glBindBuffer(GL_ARRAY_BUFFER, _effectVbo);
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    // Each pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so _effectVbo
    // has to be bound first. The vertex array remembers the result, and DrawEffects only has to
    // refill the buffer.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, uv)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, color)));
    glBindVertexArray(0);
    // With no shadow map both handles stay 0, which Draw and DrawMeshes test to skip shadows.
    if (_shadowMapSize > 0) CreateShadowMap();
}

GlWorld::~GlWorld() {
    for (auto& [key, m] : _meshes) FreeMesh(m);
    if (_shadowMap) glDeleteTextures(1, &_shadowMap);
    if (_shadowFbo) glDeleteFramebuffers(1, &_shadowFbo);
    glDeleteBuffers(1, &_instanceVbo);
    glDeleteBuffers(1, &_effectVbo);
    glDeleteVertexArrays(1, &_effectVao);
    glDeleteProgram(_meshProgram);
    glDeleteProgram(_depthProgram);
    glDeleteProgram(_effectProgram);
}

// A depth texture compared in the sampler: linear filtering gives each tap a 2x2 blend.
void GlWorld::CreateShadowMap() {
    glGenTextures(1, &_shadowMap);
    glBindTexture(GL_TEXTURE_2D, _shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, _shadowMapSize, _shadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The 3x3 taps near the border reach outside the map; clamping repeats the edge texel instead
    // of wrapping to the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a sampler2DShadow lookup return a comparison instead of a depth: 1 where the reference
    // is at or nearer than the stored depth (lit), 0 where it is behind (shadowed).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowMap, 0);
    // A new framebuffer draws to colour attachment 0 by default; with none attached, GL 3.3 would
    // report it incomplete unless drawing and reading are set to none.
    const GLenum noColour = GL_NONE;  // glDrawBuffers: in both GL 3.3 and ES 3.0
    glDrawBuffers(1, &noColour);
    glReadBuffer(GL_NONE);
    // On failure the handles go back to 0, so the world is drawn fully lit, just as with a map
    // size of 0.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &_shadowFbo);
        glDeleteTextures(1, &_shadowMap);
        _shadowFbo = _shadowMap = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns the cached GPU copy, or rebuilds it when there is none, the version moved on, or the
// source died. The last test matters because the key is a raw address: a new mesh can be allocated
// where a freed one was, with the same version. The mesh must not be null. The reference survives
// later insertions into the map, until PruneMeshes erases the entry.
GlWorld::GpuMesh& GlWorld::Upload(const MeshPtr& mesh) {
    GpuMesh& m = _meshes[mesh.get()];
    if (m.vao && m.version == mesh->version && !m.source.expired()) return m;
    FreeMesh(m);
    m.source = mesh;
    m.version = mesh->version;
    std::vector<float> interleaved;
    interleaved.reserve(mesh->positions.size() * 6);
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
        const Vector3& p = mesh->positions[i];
        // A mesh with fewer normals than positions gets an upward normal for the rest, so the
        // interleaved stride stays whole.
        const Vector3 n = i < mesh->normals.size() ? mesh->normals[i] : Vectors::Up;
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    // The element buffer binding belongs to the bound vertex array, so it must be made while m.vao
    // is bound; DrawBatch then needs only the vertex array to find its indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    // Only the enabling and the once-per-instance step are stored here. The pointers of these six
    // change with each batch, so DrawBatch sets them.
    for (GLuint i = kFirstInstanceAttribute; i < kFirstInstanceAttribute + 6; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(mesh->indices.size());
    return m;
}

// Zeroing the names makes a second call harmless and lets Upload see the entry as empty.
void GlWorld::FreeMesh(GpuMesh& m) {
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    m.vao = m.vbo = m.ibo = 0;
}

// Meshes nobody holds any more leave the GPU now and then.
void GlWorld::PruneMeshes() {
    // Draw calls this once, so the sweep runs on every 300th frame, about every five seconds at 60
    // frames a second.
    if (++_framesSincePrune < 300) return;
    _framesSincePrune = 0;
    for (auto it = _meshes.begin(); it != _meshes.end();) {
        if (it->second.source.expired()) {
            FreeMesh(it->second);
            // The GL names live only in the entry, so they are freed before it goes; erase returns
            // the next valid iterator.
            it = _meshes.erase(it);
        } else {
            ++it;
        }
    }
}

// One buffer of every mesh's instance data, in the frame's order, for all the frame's passes.
void GlWorld::UploadInstances(const RenderFrame& frame) {
    // Element i here belongs to frame.meshes[i]; DrawBatch relies on that when it turns
    // batch.first into a byte offset.
    _instances.resize(frame.meshes.size());
    for (size_t i = 0; i < frame.meshes.size(); ++i) {
        const MeshDraw& d = frame.meshes[i];
        _instances[i] = {d.model, d.color, {d.rim, 0, 0, 0}};
    }
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instances.size() * sizeof(Instance)),
                 _instances.data(), GL_STREAM_DRAW);
}

// Draws the whole batch with the geometry of its first mesh, so its entries must share that mesh
// and lie next to each other in frame.meshes. The caller has already bound the program.
void GlWorld::DrawBatch(const RenderFrame& frame, const MeshBatch& batch) {
    GpuMesh& m = Upload(frame.meshes[batch.first].mesh);
    glBindVertexArray(m.vao);
    // Has to follow Upload, which leaves the mesh's vertex buffer bound when it rebuilds; the
    // pointers below would then read geometry as instance data.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    // GL 3.3 has no base-instance draw, so the pointers themselves are moved to the batch's start.
    // With 64 bytes of matrix and 16 each of colour and parameters, a batch starting at mesh 10
    // begins at byte 960.
    const size_t base = batch.first * sizeof(Instance);
    for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(
            kFirstInstanceAttribute + column, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
            reinterpret_cast<void*>(base + offsetof(Instance, model) + column * sizeof(Vector4)));
    glVertexAttribPointer(kFirstInstanceAttribute + 4, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(kFirstInstanceAttribute + 5, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, params)));
    glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(batch.count));
    ++_drawCalls;
}

// Leaves its own framebuffer and viewport set; Draw puts the target's back.
void GlWorld::DrawShadowMap(const RenderFrame& frame) {
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glViewport(0, 0, _shadowMapSize, _shadowMapSize);
    // glClear obeys the depth mask, so writing must be on before the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths away from the light, more on steep slopes, so lit surfaces do not
    // speckle with their own shadow. It works together with the normal offset in the mesh shader.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(_depthProgram);
    glUniformMatrix4fv(_depthViewProjection, 1, GL_FALSE, &frame.shadow.viewProjection[0][0]);
    // A batch casts when its first mesh does: casting follows the mesh and the queue.
    for (const MeshBatch& b : frame.batches)
        if (!b.transparent && frame.meshes[b.first].castsShadow) DrawBatch(frame, b);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Runs once for opaque and once for transparent batches, with blending and depth writes set by
// Draw. Batches go out in the frame's order, so any sorting of transparent ones must already be
// done.
void GlWorld::DrawMeshes(const RenderFrame& frame, bool transparent) {
    const Matrix4x4 viewProjection = frame.projection * frame.view;
    const bool shadows = frame.shadow.enabled && _shadowMap;
    // The size may be 0 when shadows are off; the max avoids dividing by it.
    const float texel = 1.0f / static_cast<float>(std::max(1, _shadowMapSize));
    glUseProgram(_meshProgram);
    glUniformMatrix4fv(_mu.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glUniformMatrix4fv(_mu.shadowViewProjection, 1, GL_FALSE, &frame.shadow.viewProjection[0][0]);
    glUniform3fv(_mu.lightDirection, 1, &frame.lightDirection.x);
    glUniform3f(_mu.lightColor, frame.lightColor.r, frame.lightColor.g, frame.lightColor.b);
    glUniform3f(_mu.ambient, frame.ambient.r, frame.ambient.g, frame.ambient.b);
    glUniform3fv(_mu.cameraPosition, 1, &frame.cameraPosition.x);
    glUniform1i(_mu.shadows, shadows ? 1 : 0);
    glUniform1f(_mu.shadowTexel, texel);
    // One and a half texels in world units: an extent of 40 on a 2048 map gives 40 / 2048 * 1.5,
    // about 0.03.
    glUniform1f(_mu.normalOffset, frame.shadow.extent * texel * 1.5f);
    // The shadow map sits on unit 1 so that unit 0 stays free for sprite textures; the active unit
    // is set back to 0 below.
    glUniform1i(_mu.shadowMap, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _shadowMap);
    glActiveTexture(GL_TEXTURE0);
    for (const MeshBatch& b : frame.batches)
        if (b.transparent == transparent) DrawBatch(frame, b);
}

void GlWorld::DrawEffects(const RenderFrame& frame, SpriteTextures& sprites) {
    if (frame.effects.empty()) return;
    const Matrix4x4 viewProjection = frame.projection * frame.view;
    glUseProgram(_effectProgram);
    glUniformMatrix4fv(_effectViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glUniform1i(_effectTexture, 0);
    glBindVertexArray(_effectVao);
    glBindBuffer(GL_ARRAY_BUFFER, _effectVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.effects.size() * sizeof(EffectVertex)),
                 frame.effects.data(), GL_STREAM_DRAW);
    for (const EffectBatch& b : frame.effectBatches) {
        if (b.count == 0) continue;
        // Mode 1 is also the fallback for a sprite particle with no sprite or no texture yet: it
        // shows as a soft round dot.
        int mode = b.kind == EffectBatch::Kind::Ribbon ? 0 : 1;
        if (b.kind == EffectBatch::Kind::SpriteParticle && b.sprite) {
            if (const GLuint tex = sprites.Get(*b.sprite)) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, tex);
                mode = 2;
            }
        }
        glUniform1i(_effectMode, mode);
        // Additive batches add their alpha-weighted colour to what is there; the others cover it
        // by their alpha.
        glBlendFunc(GL_SRC_ALPHA, b.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
        ++_drawCalls;
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The instance upload comes first because the shadow pass already draws from it. On return, depth
// testing and blending are off, depth writing is on and no vertex array is bound.
size_t GlWorld::Draw(const RenderFrame& frame, GLuint target, int width, int height,
                     SpriteTextures& sprites) {
    _drawCalls = 0;
    UploadInstances(frame);
    // Both sides of a triangle are drawn, so meshes need no uniform winding; Meshes::Box, for one,
    // winds opposite faces the same way round.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    if (frame.shadow.enabled && _shadowFbo) {
        DrawShadowMap(frame);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, width, height);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    DrawMeshes(frame, false);

    // Blended passes read depth but do not write it.
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target's coverage builds up: 0.5 over an opaque 1
    // gives 0.5 + 1 * 0.5 = 1, where the colour factors would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawMeshes(frame, true);
    DrawEffects(frame, sprites);
    // Must be turned back on, or the next depth clear would have no effect.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    PruneMeshes();
    return _drawCalls;
}
