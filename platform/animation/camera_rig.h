// The camera rig: virtual cameras with a noise component, and the brain on the real camera
// that takes the pose of the best virtual camera each frame, shaken by noise scaled by the
// amplitude gain (gain 0: no shake at all).
#pragma once

#include <random>

#include "platform/core/component.h"
#include "platform/core/math.h"

enum class NoiseProfile {
    Waves,  // smooth sines that never quite repeat, for as long as the gain lasts
    // A kick each time the gain rises, ringing down within a few tenths of a second, so
    // shakes that follow each other read as separate jolts rather than one long tremble.
    Jolt,
};

struct CameraNoiseDefinition {
    float amplitudeGain = 0.0f;
    float frequencyGain = 1.0f;
    Vector3 positionAmplitude{0.05f, 0.05f, 0.0f};  // units, at gain 1
    Vector3 rotationAmplitude{1.0f, 1.0f, 0.5f};    // degrees, at gain 1
    float frequency = 1.0f;                         // hertz, at frequency gain 1
    uint32_t seed = 1;
    NoiseProfile profile = NoiseProfile::Waves;
    float joltDecay = 0.07f;  // seconds for a kick to fall to a third (1/e)
};

// Repeatable shake; sits beside a VirtualCamera.
class CameraNoise final : public Behaviour {
public:
    using Definition = CameraNoiseDefinition;
    explicit CameraNoise(const Definition& d = {});

    float AmplitudeGain() const { return _d.amplitudeGain; }
    // With the jolt profile a rise kicks the camera anew.
    void SetAmplitudeGain(float gain);
    float FrequencyGain() const { return _d.frequencyGain; }
    void SetFrequencyGain(float gain) { _d.frequencyGain = gain; }

    // The offset at the noise's own time, advanced by Advance.
    Vector3 PositionOffset() const;
    Quaternion RotationOffset() const;
    void Advance(float seconds);

private:
    Definition _d;
    std::mt19937 _random;
    float _phase[6];
    float _kick[6] = {};  // the jolt's direction per channel
    double _time = 0;
    float _sinceKick = 1e6f;  // seconds
    float Wave(int channel) const;
};

struct VirtualCameraDefinition {
    int priority = 10;
    float fieldOfView = 60.0f;
};

class VirtualCamera final : public Behaviour {
public:
    using Definition = VirtualCameraDefinition;
    explicit VirtualCamera(const Definition& d = {});
    ~VirtualCamera() override;
    int Priority() const { return _d.priority; }
    void SetPriority(int p) { _d.priority = p; }
    float FieldOfView() const { return _d.fieldOfView; }
    // The noise component on the same object, if any.
    CameraNoise* Noise() const { return GetComponent<CameraNoise>(); }

private:
    Definition _d;
};

// On the real camera: each late moment, the active virtual camera of highest priority (the
// first made among equals) sets its pose and field of view.
class CameraBrain final : public Behaviour {
public:
    VirtualCamera* ActiveCamera() const { return _active.Get(); }

protected:
    void LateUpdate() override;

private:
    ObjectPtr<VirtualCamera> _active;
};
