#include "platform/animation/camera_rig.h"

#include <cmath>
#include <random>

#include "platform/core/engine.h"
#include "platform/core/instances.h"
#include "platform/render/camera.h"

CameraNoise::CameraNoise(const Definition& d) : _d(d), _random(d.seed) {
    std::uniform_real_distribution<float> phase(0.0f, glm::two_pi<float>());
    for (float& p : _phase) p = phase(_random);
}

void CameraNoise::SetAmplitudeGain(float gain) {
    if (_d.profile == NoiseProfile::Jolt && gain > _d.amplitudeGain) {
        // A thump: the camera dips and looks down together, so the two add up on screen, and
        // slews to a side (moving and turning the same way) by less.
        std::uniform_real_distribution<float> size(0.7f, 1.0f), side(-0.6f, 0.6f);
        const float dip = size(_random), slew = side(_random);
        _kick[0] = slew, _kick[1] = -dip, _kick[2] = side(_random);  // position x, y, z
        _kick[3] = dip, _kick[4] = slew, _kick[5] = side(_random);   // pitch, yaw, roll
        _sinceKick = 0;
    }
    _d.amplitudeGain = gain;
}

void CameraNoise::Advance(float seconds) {
    _time += seconds * _d.frequency * _d.frequencyGain;
    _sinceKick += seconds * _d.frequencyGain;
}

float CameraNoise::Wave(int channel) const {
    if (_d.profile == NoiseProfile::Jolt) {
        // A snap out and a damped swing back; after five decays it is gone.
        if (_sinceKick > 5 * _d.joltDecay) return 0;
        return _kick[channel] * std::exp(-_sinceKick / _d.joltDecay) *
               std::cos(glm::two_pi<float>() * _d.frequency * _sinceKick);
    }
    // Two sines at unrelated frequencies per channel: smooth and never quite repeating.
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
