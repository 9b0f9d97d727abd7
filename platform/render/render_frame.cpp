#include "platform/render/render_frame.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/instances.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"

namespace {

// Meshes thinner than this (grounds, pads, decals) receive shadows but cast none.
constexpr float kFlatHeight = 0.02f;
// The shadow box grows in steps and its centre moves in texel-sized steps, so moving casters do
// not make the shadow edges crawl from frame to frame.
constexpr float kShadowExtentStep = 2.0f;
// Snap steps across the shadow box: a box 16 wide moves in steps of 16 / 1024 = 0.015625.
constexpr float kShadowSnapTexels = 1024.0f;
// Room left around the casters on each side, in depth as well as in width.
constexpr float kShadowMargin = 0.5f;

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void GatherCamera(RenderFrame& frame) {
    Camera* camera = Camera::Main();
    // Without a camera the matrices keep their earlier values, so readers must check hasCamera
    // first.
    if (!camera) return;
    const Transform& t = camera->transform();
    frame.hasCamera = true;
    frame.cameraPosition = t.Position();
    // Built from position and rotation alone, so a scaled camera object does not distort the view.
    const Matrix4x4 pose =
        glm::translate(Matrix4x4(1.0f), frame.cameraPosition) * glm::mat4_cast(t.Rotation());
    frame.view = glm::inverse(pose);
    // The camera looks along +Z (left-handed), as Camera::WorldToScreenPoint maps it.
    const float aspect = static_cast<float>(frame.width) / static_cast<float>(frame.height);
    // The NO form maps depth to -1..1, the range OpenGL clips to.
    frame.projection = glm::perspectiveLH_NO(glm::radians(camera->FieldOfView()), aspect,
                                             camera->NearClipPlane(), camera->FarClipPlane());
}

void GatherLight(RenderFrame& frame) {
    frame.ambient = RenderSettings::AmbientLight();
    if (Light* light = Light::Main()) {
        frame.lightDirection = glm::normalize(light->Direction());
        const Color c = light->GetColor();
        const float i = light->Intensity();
        // Intensity is folded into the colour, so the channels may exceed 1.
        frame.lightColor = {c.r * i, c.g * i, c.b * i, 1};
    } else {
        // With no usable light, a white one slanting down stands in, so the scene is still shaded.
        frame.lightDirection = glm::normalize(Vector3{0.3f, -1.0f, 0.45f});
        frame.lightColor = Color::White();
    }
}

void GatherSky(RenderFrame& frame) {
    const MaterialPtr& sky = RenderSettings::Skybox();
    if (!sky) return;
    frame.skyTop = sky->GetColor(kSkyTopColor);
    frame.skyBottom = sky->GetColor(kSkyBottomColor);
}

// The pose and world-space bounds of a draw's mesh at its transform now: the centre moved, the
// half size through the model matrix's absolute values.
void ReadPose(MeshDraw& d) {
    d.model = d.at->LocalToWorldMatrix();
    d.atVersion = d.at->Version();  // composed now: no walk up
    const Matrix4x4& m = d.model;
    const Vector3 centre =
        Vector3(m[3]) + Vector3(m[0]) * d.centre.x + Vector3(m[1]) * d.centre.y + Vector3(m[2]) * d.centre.z;
    const Vector3 reach = glm::abs(Vector3(m[0])) * d.half.x + glm::abs(Vector3(m[1])) * d.half.y +
                          glm::abs(Vector3(m[2])) * d.half.z;
    d.worldLo = centre - reach;
    d.worldHi = centre + reach;
}

// Drawn in creation order of their renderers, a renderer's own mesh before its parts.
void AddMesh(RenderFrame& frame, const Renderer& r, const MeshPtr& mesh, const MaterialPtr& material,
             const Transform& at, uint64_t order) {
    if (!mesh || mesh->indices.empty()) return;
    MeshDraw& d = frame.meshes.emplace_back();
    d.mesh = mesh;
    d.color = material ? material->color : Color::White();
    d.queue = material ? material->renderQueue : 2000;
    const auto& [lo, hi] = mesh->Bounds();
    d.castsShadow = r.CastShadows() && d.queue < kTransparentQueue && hi.y - lo.y >= kFlatHeight;
    d.centre = (lo + hi) * 0.5f;
    d.half = (hi - lo) * 0.5f;
    d.rim = d.castsShadow ? (material ? material->rimStrength : 0.35f) : 0.0f;
    d.order = order;
    d.at = &at;
    d.material = material.get();
    ReadPose(d);
}

// The draws of the last frame, their order and batches kept: only the colours and rim strengths
// are read again, and the poses of the transforms that moved since. False (and a full
// gathering due) when a material's queue moved.
bool RefreshMeshes(RenderFrame& frame) {
    for (MeshDraw& d : frame.meshes) {
        const Material* material = d.material;
        if ((material ? material->renderQueue : 2000) != d.queue) return false;
        if (d.at->MovedSince(d.atVersion)) ReadPose(d);
        d.color = material ? material->color : Color::White();
        d.rim = d.castsShadow ? (material ? material->rimStrength : 0.35f) : 0.0f;
    }
    return true;
}

// Solid meshes group by mesh within their queue; see-through ones stay in creation order. The
// sort moves small keys, not the draws (a draw is a matrix and more), and then places each draw
// once.
void SortMeshes(RenderFrame& frame) {
    auto& keys = frame.scratch.meshKeys;
    keys.clear();
    for (size_t i = 0; i < frame.meshes.size(); ++i) {
        const MeshDraw& d = frame.meshes[i];
        const bool solid = d.queue < kTransparentQueue;
        keys.push_back({d.queue, solid ? d.mesh.get() : nullptr, solid && d.castsShadow, d.order,
                        static_cast<uint32_t>(i)});
    }
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.castsShadow != b.castsShadow) return a.castsShadow;
        return a.order < b.order;
    });
    auto& sorted = frame.scratch.sortedMeshes;
    sorted.clear();
    for (const auto& key : keys) sorted.push_back(std::move(frame.meshes[key.index]));
    frame.meshes.swap(sorted);
}

void GatherMeshes(RenderFrame& frame) {
    const uint64_t structure = Engine::SceneStructureVersion(), drawSet = Renderer::DrawSetVersion();
    if (frame.scratch.meshesForStructure == structure && frame.scratch.meshesForDrawSet == drawSet &&
        RefreshMeshes(frame))
        return;
    frame.scratch.meshesForStructure = structure;
    frame.scratch.meshesForDrawSet = drawSet;
    frame.meshes.clear();
    frame.batches.clear();
    // UI objects are the canvases' to draw, never meshes: the draws depend on no change to them.
    for (Renderer* r : Instances<Renderer>::All()) {
        if (!r->Attached() || !r->IsActiveAndEnabled() || r->IsDestroying() || r->transform().PlacesUi())
            continue;
        const uint64_t order = r->InstanceId() << 16;
        AddMesh(frame, *r, r->DrawnMesh(), r->Material(), r->transform(), order);
        const auto& parts = r->Parts();
        for (size_t i = 0; i < parts.size(); ++i) {
            const Transform* bone = parts[i].bone.Get();
            if (!bone || !bone->gameObject().ActiveInHierarchy() || bone->PlacesUi()) continue;
            AddMesh(frame, *r, r->PartMesh(i), r->PartMaterial(i), *bone, order + 1 + i);
        }
    }
    SortMeshes(frame);
    for (size_t i = 0; i < frame.meshes.size(); ++i) {
        const MeshDraw& d = frame.meshes[i];
        const bool transparent = d.queue >= kTransparentQueue;
        MeshBatch* last = frame.batches.empty() ? nullptr : &frame.batches.back();
        const MeshDraw* head = last ? &frame.meshes[last->first] : nullptr;
        if (head && last->transparent == transparent && head->mesh == d.mesh &&
            head->castsShadow == d.castsShadow && head->queue == d.queue)
            ++last->count;
        else
            frame.batches.push_back({i, 1, transparent});
    }
}

// An orthographic box along the light around every caster, so the shadow map's texels go
// where shadows can fall.
void GatherShadowView(RenderFrame& frame) {
    Vector3 lo{1e30f}, hi{-1e30f};
    bool any = false;
    for (const MeshDraw& d : frame.meshes) {
        if (!d.castsShadow) continue;
        lo = glm::min(lo, d.worldLo), hi = glm::max(hi, d.worldHi), any = true;
    }
    frame.shadow.enabled = any;
    if (!any) return;
    const Vector3 dir = frame.lightDirection;
    const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
    const Matrix4x4 view = glm::lookAtRH(Vector3{0}, dir, up);
    Vector3 vlo{1e30f}, vhi{-1e30f};
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        const Vector3 v = Vector3(view * Vector4(corner, 1));
        vlo = glm::min(vlo, v), vhi = glm::max(vhi, v);
    }
    const float extent =
        std::ceil((std::max(vhi.x - vlo.x, vhi.y - vlo.y) + 2 * kShadowMargin) / kShadowExtentStep) *
        kShadowExtentStep;
    const float snap = extent / kShadowSnapTexels;
    const Vector2 centre{std::round((vlo.x + vhi.x) * 0.5f / snap) * snap,
                         std::round((vlo.y + vhi.y) * 0.5f / snap) * snap};
    const float half = extent * 0.5f;
    // View space looks down -z: the near plane is the casters' nearest point to the light.
    const Matrix4x4 projection =
        glm::orthoRH_NO(centre.x - half, centre.x + half, centre.y - half, centre.y + half,
                        -vhi.z - kShadowMargin, -vlo.z + kShadowMargin);
    frame.shadow.viewProjection = projection * view;
    frame.shadow.extent = extent;
}

void AddQuad(RenderFrame& frame, const EffectVertex& a, const EffectVertex& b, const EffectVertex& c,
             const EffectVertex& d) {
    // Effects have no index list, so a quad takes six vertices, with a and c written twice.
    for (const EffectVertex* v : {&a, &b, &c, &a, &c, &d}) frame.effects.push_back(*v);
}

// Continues the last batch when it draws alike, or opens a new one.
void OpenBatch(RenderFrame& frame, EffectBatch::Kind kind, const std::shared_ptr<const Sprite>& sprite,
               bool additive) {
    if (!frame.effectBatches.empty()) {
        const EffectBatch& last = frame.effectBatches.back();
        // Leaves the batch's start alone; CloseBatch then stretches the count over the added
        // vertices.
        if (last.kind == kind && last.sprite == sprite && last.additive == additive) return;
    }
    frame.effectBatches.push_back({kind, sprite, additive, frame.effects.size(), 0});
}

// Counts from the batch's start to the end of the list, which suits new and continued batches
// alike. OpenBatch must have run first, as there has to be a last batch.
void CloseBatch(RenderFrame& frame) {
    EffectBatch& b = frame.effectBatches.back();
    b.count = frame.effects.size() - b.first;
}

void AddParticles(RenderFrame& frame, const ParticleSystem& system, const Vector3& right, const Vector3& up) {
    if (system.Particles().empty()) return;
    const ParticleSystemDefinition& d = system.Settings();
    OpenBatch(frame, d.sprite ? EffectBatch::Kind::SpriteParticle : EffectBatch::Kind::SoftParticle, d.sprite,
              d.additive);
    for (Particle p : system.Particles()) {
        if (d.cameraPull != 0) {
            const Vector3 towards = frame.cameraPosition - p.position;
            const float distance = glm::length(towards);
            if (distance > 1e-4f)
                p.position += towards * (std::min(d.cameraPull * p.size, distance * 0.5f) / distance);
        }
        const float half = p.size * 0.5f;
        Vector3 r = right * half, u = up * half;
        if (p.rotation != 0) {
            const float a = glm::radians(p.rotation), c = std::cos(a), s = std::sin(a);
            const Vector3 r0 = r;
            r = r0 * c + u * s;
            u = u * c - r0 * s;
        }
        AddQuad(frame, {p.position - r - u, {-1, -1}, p.color}, {p.position + r - u, {1, -1}, p.color},
                {p.position + r + u, {1, 1}, p.color}, {p.position - r + u, {-1, 1}, p.color});
    }
    CloseBatch(frame);
}

// A ribbon through the points that turns its face to the camera; the head is the newest point.
void AddTrail(RenderFrame& frame, const TrailRenderer& trail) {
    const auto& points = trail.Points();
    const size_t n = points.size() + 1;  // the object's own position leads the trail
    // A ribbon needs two points, and t below divides by n - 1.
    if (n < 2) return;
    OpenBatch(frame, EffectBatch::Kind::Ribbon, nullptr, false);
    // Index 0 is the object itself, 1 the last stored point and n - 1 the first stored one.
    auto pointAt = [&](size_t i) {
        return i == 0 ? trail.transform().Position() : points[points.size() - i].position;
    };
    EffectVertex prevLeft{}, prevRight{};
    for (size_t i = 0; i < n; ++i) {
        const Vector3 p = pointAt(i);
        // The direction spans both neighbours, so the ribbon bends evenly at a joint; at the ends
        // it uses the point itself and its one neighbour.
        const Vector3 along = pointAt(std::min(i + 1, n - 1)) - pointAt(i > 0 ? i - 1 : 0);
        Vector3 side = glm::cross(along, frame.cameraPosition - p);
        const float len = glm::length(side);
        // The cross product vanishes when points coincide or the trail runs straight at the
        // camera; a fixed side avoids dividing by zero.
        side = len > 1e-6f ? side / len : Vectors::Right;
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        const Vector3 half = side * (trail.WidthAt(t) * 0.5f);
        const Color color = trail.ColorAt(t);
        const EffectVertex left{p - half, {t, 0}, color}, right{p + half, {t, 1}, color};
        // Reusing the previous edge leaves no gap between the pieces.
        if (i > 0) AddQuad(frame, prevLeft, prevRight, right, left);
        prevLeft = left, prevRight = right;
    }
    CloseBatch(frame);
}

void GatherEffects(RenderFrame& frame) {
    if (!frame.hasCamera) return;
    const Matrix4x4 cameraPose = glm::inverse(frame.view);
    // The first two columns of the camera's pose are its right and up in the world, shared by all
    // particles.
    const Vector3 right = Vector3(cameraPose[0]), up = Vector3(cameraPose[1]);
    for (ParticleSystem* ps : Instances<ParticleSystem>::All())
        if (ps->Attached() && ps->IsActiveAndEnabled() && !ps->IsDestroying())
            AddParticles(frame, *ps, right, up);
    for (TrailRenderer* trail : Instances<TrailRenderer>::All())
        if (trail->Attached() && trail->IsActiveAndEnabled() && !trail->IsDestroying())
            AddTrail(frame, *trail);
}

Color Faded(Color c, const Color& tint, float alpha) {
    c = Multiply(c, tint);
    c.a *= alpha;
    return c;
}

bool FillUiDraw(UiDraw& d, const Graphic& g) {
    const RectTransform* rect = g.Rect();
    if (!rect) return false;
    const UiRect r = rect->Rect();
    const Vector3 p00 = rect->TransformPoint({r.min.x, r.min.y, 0});
    const Vector3 p10 = rect->TransformPoint({r.max.x, r.min.y, 0});
    const Vector3 p01 = rect->TransformPoint({r.min.x, r.max.y, 0});
    d.origin = {p00.x, p00.y};
    d.axisX = Vector2{p10.x, p10.y} - d.origin;
    d.axisY = Vector2{p01.x, p01.y} - d.origin;
    d.color = g.DisplayColor();
    if (auto* image = dynamic_cast<const Image*>(&g)) {
        d.kind = UiDraw::Kind::Image;
        Image::FillPoints points;
        const size_t n = image->FillPolygon(points);
        d.polygon.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n));
        d.sprite = image->GetSprite();
        d.slice = image->SliceFractions();
        d.sliceUv = {0, 0, 0, 0};
        if (d.IsSliced()) {
            const Vector2 size = glm::max(d.sprite->size, Vector2{1, 1});
            const Vector4& b = d.sprite->border;
            d.sliceUv = {b.x / size.x, b.y / size.y, b.z / size.x, b.w / size.y};
        }
        // The runs are left as they are (read for texts only), their strings kept for the next
        // text this item shows.
        return n > 0 && d.color.a > 0;
    }
    if (auto* text = dynamic_cast<const Text*>(&g)) {
        d.kind = UiDraw::Kind::Text;
        d.polygon.clear();
        d.sprite.reset();
        d.slice = d.sliceUv = {0, 0, 0, 0};
        d.alignment = text->Alignment();
        d.shrinkToFit = text->ShrinkToFit();
        d.pixelScale = r.Size().y > 0 ? glm::length(d.axisY) / r.Size().y : 1.0f;
        const Color base = text->GetColor(), tint = g.Tint();
        d.runs = text->Runs();
        for (TextRun& run : d.runs) {
            // Tagged colours still fade with the graphic.
            Color c = Multiply(run.style.color, tint);
            if (!(run.style.color == base)) c.a *= base.a;
            run.style.color = c;
        }
        d.effect = text->Effect();
        d.effect.outlineColor = Faded(d.effect.outlineColor, tint, base.a);
        d.effect.shadowColor = Faded(d.effect.shadowColor, tint, base.a);
        return !d.runs.empty();
    }
    return false;
}

// Items beyond this frame's count go to the spares with their lists' storage, and come back
// from there, so a UI whose item count comes and goes (a coin's flight) allocates nothing.
void GatherUi(RenderFrame& frame) {
    std::vector<UiDraw>& spare = frame.scratch.spareUi;
    size_t used = 0;
    for (const OrderedGraphic& item : frame.scratch.graphics.Collect()) {
        if (item.graphic->IsDestroying()) continue;
        if (used == frame.ui.size()) {
            if (spare.empty()) {
                UiDraw& fresh = frame.ui.emplace_back();
                fresh.polygon.reserve(Image::kMaxFillPoints);
                fresh.runs.reserve(2);
            } else {
                frame.ui.push_back(std::move(spare.back()));
                spare.pop_back();
            }
        }
        UiDraw& d = frame.ui[used];
        d.sortingOrder = item.sortingOrder;
        if (FillUiDraw(d, *item.graphic)) ++used;
    }
    while (frame.ui.size() > used) {
        spare.push_back(std::move(frame.ui.back()));
        frame.ui.pop_back();
    }
}

}  // namespace

void GatherRenderFrame(RenderFrame& frame, int width, int height) {
    frame.width = std::max(1, width);
    frame.height = std::max(1, height);
    frame.hasCamera = false;
    frame.skyTop = frame.skyBottom = Color::Black();
    frame.shadow = {};
    frame.effects.clear();
    frame.effectBatches.clear();
    GatherSky(frame);
    GatherCamera(frame);
    GatherLight(frame);
    GatherMeshes(frame);
    GatherShadowView(frame);
    GatherEffects(frame);
    GatherUi(frame);
}
