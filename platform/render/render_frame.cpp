#include "platform/render/render_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"

namespace {

constexpr float kShadowFadeHeight = 4.0f;  // metres above the ground where a shadow is gone
constexpr float kShadowStrength = 0.45f;

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Collider meshes are shared between colliders of the same shape and size.
MeshPtr ColliderMesh(const Collider& collider) {
    static std::map<std::array<float, 8>, MeshPtr> cache;
    std::array<float, 8> key{};
    const Vector3 c = collider.Center();
    key[0] = c.x, key[1] = c.y, key[2] = c.z;
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider))
        key[3] = 1, key[4] = box->Size().x, key[5] = box->Size().y, key[6] = box->Size().z;
    else if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider))
        key[3] = 2, key[4] = sphere->Radius();
    else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider))
        key[3] = 3, key[4] = capsule->Radius(), key[5] = capsule->Height(),
        key[6] = static_cast<float>(capsule->Direction());
    else if (dynamic_cast<const PlaneCollider*>(&collider))
        key[3] = 4;
    else
        return nullptr;
    auto& slot = cache[key];
    if (!slot) slot = Meshes::FromCollider(collider);
    return slot;
}

MeshPtr MeshOf(const GameObject& object) {
    if (auto* filter = object.GetComponent<MeshFilter>(); filter && filter->GetMesh())
        return filter->GetMesh();
    if (auto* collider = object.GetComponent<Collider>()) return ColliderMesh(*collider);
    return nullptr;
}

void AddMesh(RenderFrame& frame, const GameObject& at, MeshPtr mesh, const Material* material) {
    if (!mesh) return;
    frame.meshes.push_back(
        {std::move(mesh), at.transform().LocalToWorldMatrix(), material ? material->color : Color::White(),
         material ? material->renderQueue : 2000, at.GetComponent<Rigidbody>() != nullptr});
}

void GatherCamera(RenderFrame& frame) {
    Camera* camera = Camera::Main();
    if (!camera) return;
    const Transform& t = camera->transform();
    frame.hasCamera = true;
    frame.cameraPosition = t.Position();
    const Matrix4x4 pose =
        glm::translate(Matrix4x4(1.0f), frame.cameraPosition) * glm::mat4_cast(t.Rotation());
    frame.view = glm::inverse(pose);
    // The camera looks along +Z (left-handed), as Camera::WorldToScreenPoint maps it.
    const float aspect = static_cast<float>(frame.width) / static_cast<float>(frame.height);
    frame.projection = glm::perspectiveLH_NO(glm::radians(camera->FieldOfView()), aspect,
                                             camera->NearClipPlane(), camera->FarClipPlane());
}

void GatherLight(RenderFrame& frame) {
    frame.ambient = RenderSettings::AmbientLight();
    if (Light* light = Light::Main()) {
        frame.lightDirection = glm::normalize(light->Direction());
        const Color c = light->GetColor();
        const float i = light->Intensity();
        frame.lightColor = {c.r * i, c.g * i, c.b * i, 1};
    } else {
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

void AddShadow(RenderFrame& frame, const MeshDraw& draw, const std::vector<float>& groundHeights) {
    const auto [lo, hi] = draw.mesh->Bounds();
    Vector3 wlo{1e30f}, whi{-1e30f};
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        const Vector3 w = Vector3(draw.model * Vector4(corner, 1));
        wlo = glm::min(wlo, w);
        whi = glm::max(whi, w);
    }
    float ground = 0;
    bool found = false;
    for (float g : groundHeights)
        if (g <= wlo.y + 0.01f && (!found || g > ground)) ground = g, found = true;
    const float height = wlo.y - ground;
    if (height < -0.01f) return;
    const float strength = kShadowStrength * std::clamp(1.0f - height / kShadowFadeHeight, 0.0f, 1.0f);
    if (strength <= 0) return;
    const float radius = 0.6f * std::max(whi.x - wlo.x, whi.z - wlo.z);
    frame.shadows.push_back({{(wlo.x + whi.x) * 0.5f, ground, (wlo.z + whi.z) * 0.5f}, radius, strength});
}

void AddQuad(RenderFrame& frame, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
             Color ca, Color cb, Color cc, Color cd) {
    frame.effects.insert(frame.effects.end(), {{a, ca}, {b, cb}, {c, cc}, {a, ca}, {c, cc}, {d, cd}});
}

void AddParticles(RenderFrame& frame, const ParticleSystem& system, const Vector3& right, const Vector3& up) {
    for (const Particle& p : system.Particles()) {
        const Vector3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
        AddQuad(frame, p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u,
                p.color, p.color, p.color, p.color);
    }
}

// A ribbon through the points that turns its face to the camera; the head is the newest point.
void AddTrail(RenderFrame& frame, const TrailRenderer& trail) {
    const auto& points = trail.Points();
    const size_t n = points.size() + 1;  // the object's own position leads the trail
    if (n < 2) return;
    auto pointAt = [&](size_t i) {
        return i == 0 ? trail.transform().Position() : points[points.size() - i].position;
    };
    Vector3 prevLeft{}, prevRight{};
    Color prevColor{};
    for (size_t i = 0; i < n; ++i) {
        const Vector3 p = pointAt(i);
        const Vector3 along = pointAt(std::min(i + 1, n - 1)) - pointAt(i > 0 ? i - 1 : 0);
        Vector3 side = glm::cross(along, frame.cameraPosition - p);
        const float len = glm::length(side);
        side = len > 1e-6f ? side / len : Vectors::Right;
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        const Vector3 half = side * (trail.WidthAt(t) * 0.5f);
        const Vector3 left = p - half, right = p + half;
        const Color color = trail.ColorAt(t);
        if (i > 0) AddQuad(frame, prevLeft, prevRight, right, left, prevColor, prevColor, color, color);
        prevLeft = left, prevRight = right, prevColor = color;
    }
}

// Canvas sorting order, then the path of sibling indices from the scene root.
struct UiKey {
    int sortingOrder;
    std::vector<uint64_t> path;
    bool operator<(const UiKey& o) const {
        return sortingOrder != o.sortingOrder ? sortingOrder < o.sortingOrder : path < o.path;
    }
};

UiKey KeyOf(const Graphic& g, const Canvas& canvas) {
    UiKey key{canvas.SortingOrder(), {}};
    const Transform* t = &g.transform();
    for (; t->Parent(); t = t->Parent()) key.path.push_back(t->SiblingIndex());
    key.path.push_back(t->gameObject().InstanceId());
    std::reverse(key.path.begin(), key.path.end());
    return key;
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
        d.polygon = image->FillPolygon();
        d.sprite = image->GetSprite();
        return !d.polygon.empty() && d.color.a > 0;
    }
    if (auto* text = dynamic_cast<const Text*>(&g)) {
        d.kind = UiDraw::Kind::Text;
        d.alignment = text->Alignment();
        d.pixelScale = r.Size().y > 0 ? glm::length(d.axisY) / r.Size().y : 1.0f;
        const Color base = text->GetColor(), tint = g.Tint();
        d.runs = text->Runs();
        for (TextRun& run : d.runs) {
            // Tagged colours still fade with the graphic.
            Color c = Multiply(run.style.color, tint);
            if (!(run.style.color == base)) c.a *= base.a;
            run.style.color = c;
        }
        return !d.runs.empty();
    }
    return false;
}

}  // namespace

void RenderFrame::Clear() {
    hasCamera = false;
    skyTop = skyBottom = Color::Black();
    meshes.clear();
    shadows.clear();
    effects.clear();
    ui.clear();
}

void GatherRenderFrame(RenderFrame& frame, int width, int height) {
    frame.Clear();
    frame.width = std::max(1, width);
    frame.height = std::max(1, height);
    GatherSky(frame);
    GatherCamera(frame);
    GatherLight(frame);

    const Matrix4x4 cameraPose = glm::inverse(frame.view);
    const Vector3 camRight = Vector3(cameraPose[0]), camUp = Vector3(cameraPose[1]);
    std::vector<float> groundHeights;
    std::vector<std::pair<UiKey, UiDraw>> ui;

    for (Component* c : Engine::Current().AllComponents()) {
        if (!c || !c->IsActiveAndEnabled() || c->IsDestroying()) continue;
        if (auto* renderer = dynamic_cast<Renderer*>(c)) {
            AddMesh(frame, renderer->gameObject(), MeshOf(renderer->gameObject()),
                    renderer->Material().get());
            for (const RendererPart& part : renderer->Parts()) {
                Transform* bone = part.bone.Get();
                if (!bone || !bone->gameObject().ActiveInHierarchy()) continue;
                const auto& materials = renderer->Materials();
                const size_t slot = static_cast<size_t>(std::max(0, part.materialSlot));
                const Material* material = slot < materials.size() ? materials[slot].get() : nullptr;
                AddMesh(frame, bone->gameObject(), part.mesh ? part.mesh : MeshOf(bone->gameObject()),
                        material);
            }
        } else if (auto* plane = dynamic_cast<PlaneCollider*>(c)) {
            groundHeights.push_back(plane->transform().Position().y);
        } else if (auto* particles = dynamic_cast<ParticleSystem*>(c)) {
            if (frame.hasCamera) AddParticles(frame, *particles, camRight, camUp);
        } else if (auto* trail = dynamic_cast<TrailRenderer*>(c)) {
            if (frame.hasCamera) AddTrail(frame, *trail);
        } else if (auto* graphic = dynamic_cast<Graphic*>(c)) {
            Canvas* canvas = graphic->GetCanvas();
            if (!canvas || !canvas->IsActiveAndEnabled()) continue;
            UiDraw d;
            d.sortingOrder = canvas->SortingOrder();
            if (FillUiDraw(d, *graphic)) ui.emplace_back(KeyOf(*graphic, *canvas), std::move(d));
        }
    }
    std::stable_sort(frame.meshes.begin(), frame.meshes.end(),
                     [](const MeshDraw& a, const MeshDraw& b) { return a.queue < b.queue; });
    for (const MeshDraw& draw : frame.meshes)
        if (draw.castsShadow) AddShadow(frame, draw, groundHeights);
    std::stable_sort(ui.begin(), ui.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    frame.ui.reserve(ui.size());
    for (auto& [key, d] : ui) frame.ui.push_back(std::move(d));
}
