#include "platform/animation/camera_rig.h"

#include <cmath>
#include <random>

#include "platform/core/engine.h"
#include "platform/core/instances.h"
#include "platform/render/camera.h"

CameraNoise::CameraNoise(const Definition& d) : _d(d) {
    std::mt19937 random(d.seed);
    std::uniform_real_distribution<float> phase(0.0f, glm::two_pi<float>());
    for (float& p : _phase) p = phase(random);
}

// Two sines at unrelated frequencies per channel: smooth and never quite repeating.
float CameraNoise::Wave(int channel) const {
    const double t = _time * glm::two_pi<double>();
    return 0.6f * static_cast<float>(std::sin(t + _phase[channel])) +
           0.4f * static_cast<float>(std::sin(t * 2.31 + _phase[channel] * 1.7));
}

Vector3 CameraNoise::PositionOffset() const {
    return Vector3{Wave(0), Wave(1), Wave(2)} * _d.positionAmplitude * _d.amplitudeGain;
}

Quaternion CameraNoise::RotationOffset() const {
    return Quaternions::Euler(Vector3{Wave(3), Wave(4), Wave(5)} * _d.rotationAmplitude * _d.amplitudeGain);
}

VirtualCamera::VirtualCamera(const Definition& d) : _d(d) { Instances<VirtualCamera>::Add(this); }
VirtualCamera::~VirtualCamera() { Instances<VirtualCamera>::Remove(this); }

void CameraBrain::LateUpdate() {
    // The cameras' own list, in creation order: not a scan and cast of every component.
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : Instances<VirtualCamera>::All())
        if (v->IsActiveAndEnabled() && !v->WillBeDestroyed())
            if (!best || v->Priority() > best->Priority()) best = v;
    _active = best;
    if (!best) return;
    Vector3 position = best->transform().Position();
    Quaternion rotation = best->transform().Rotation();
    CameraNoise* noise = best->Noise();
    if (noise && noise->IsActiveAndEnabled()) {
        noise->Advance(Time::DeltaTime());
        // No gain, no arithmetic: the camera sits exactly on the virtual camera.
        if (noise->AmplitudeGain() != 0) {
            position += rotation * noise->PositionOffset();
            rotation = rotation * noise->RotationOffset();
        }
    }
    transform().SetPositionAndRotation(position, rotation);
    if (Camera* camera = GetComponent<Camera>()) camera->SetFieldOfView(best->FieldOfView());
}
