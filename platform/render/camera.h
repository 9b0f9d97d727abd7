// The perspective camera: field of view, clip planes, the main camera, and the mapping between
// screen pixels (origin bottom left, y up) and the world.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"

struct CameraDefinition {
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    int pixelWidth = 1080;
    int pixelHeight = 1920;
    bool isMain = true;
};

class Camera final : public Behaviour {
public:
    using Definition = CameraDefinition;
    explicit Camera(const Definition& d = {});
    ~Camera() override;

    // The first active, enabled camera marked main, in creation order; null when there is none.
    static Camera* Main();

    float FieldOfView() const { return _fieldOfView; }
    void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
    float NearClipPlane() const { return _near; }
    float FarClipPlane() const { return _far; }
    bool IsMain() const { return _isMain; }
    void SetIsMain(bool main) { _isMain = main; }
    // The screen size the camera draws to; the screen layer keeps it in step with the window.
    int PixelWidth() const { return _pixelWidth; }
    int PixelHeight() const { return _pixelHeight; }
    void SetPixelSize(int width, int height);
    float Aspect() const { return static_cast<float>(_pixelWidth) / static_cast<float>(_pixelHeight); }

    // From the near plane through the pixel (x, y); z is ignored.
    Ray ScreenPointToRay(const Vector3& screenPoint) const;
    // Pixels, and z as the distance in front of the camera.
    Vector3 WorldToScreenPoint(const Vector3& world) const;

private:
    float _fieldOfView, _near, _far;
    int _pixelWidth, _pixelHeight;
    bool _isMain;
};
