// The game's pointer input: UI pointer events on a full-screen, invisible touch surface become
// press, pointer, drag and direction events; the weapons read IsPressed every frame.
#pragma once

#include <optional>

#include "game/input/input_type.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "toolkit/utils/kes_log.h"
#include "toolkit/utils/singleton_behaviour.h"

struct InputControllerDefinition {
    ::InputType inputType = InputType::LocalJoystick;
    // The surface that takes the touches; a child of the controller's object, so its pointer
    // events reach the controller.
    Image* raycastCatcher = nullptr;
};

class InputController final : public SingletonBehaviour<InputController>,
                              public IPointerDownHandler,
                              public IPointerUpHandler,
                              public IBeginDragHandler,
                              public IDragHandler,
                              public IEndDragHandler {
public:
    using Definition = InputControllerDefinition;
    explicit InputController(const Definition& definition = {});

    static constexpr const char* WaitJoystickCoroutineKey = "WaitForJoystick";
    // Screens that report no dots per inch get this one for the drag threshold.
    static constexpr float DefaultDpi = 160.0f;

    // Each is raised only when it has listeners. Positions are screen pixels.
    static inline Event<bool> Pressed;         // true on every press, false on every release and on Reset
    static inline Event<Vector2> PointerDown;  // the press position; while active
    static inline Event<> PointerUp;           // while active
    static inline Event<Vector3> DragBegin;    // (press x, press y, 0), once per recognised drag
    static inline Event<Vector2, Vector2> Dragging;        // position, delta
    static inline Event<Vector3, Vector3> DragInProgress;  // world direction, (direction x, y, 0)
    static inline Event<Vector3> ScaledDragging;           // (x / width, y / height, 0)
    static inline Event<const PointerEventData&> DragEnd;  // while active

    // A finger is down on the surface.
    static bool IsPressed() { return s_isPressed; }

    ::InputType InputType() const { return _inputType; }
    void SetInputType(::InputType type) { _inputType = type; }
    Image* RaycastCatcher() const { return _raycastCatcher.Get(); }
    void SetRaycastCatcher(Image* catcher) { _raycastCatcher = catcher; }
    // True after a drag ended, until the next drag is recognised.
    bool Idle() const { return _idle; }
    // Input events are delivered (Toggle).
    bool Active() const { return _active; }
    // The drag threshold in inches.
    float InitialInputTreshold() const { return 0.005f; }

    // Switches event delivery and the touch surface. Switched on while a finger is down, the
    // last drag begin is replayed and the next drag update raises DragBegin first.
    void Toggle(bool on);
    // Releases the press and switches input off.
    void Reset();

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;

protected:
    void OnAwake() override {}
    void Start() override;
    // A disabled controller hears no release, so the press it holds ends here.
    void OnDisable() override;

private:
    static inline bool s_isPressed = false;

    ::InputType _inputType;
    ObjectPtr<Image> _raycastCatcher;
    ObjectPtr<Camera> _mainCamera;
    bool _active = true;
    Vector2 _dragStart{0, 0};
    Vector2 _halfScreen{0, 0};
    bool _joystickEnabled = false;
    bool _idle = false;
    std::optional<PointerEventData> _cachedEvent;
    std::optional<PointerEventData> _lastBeginEvent;
    bool _dpiWarned = false;
    KesLog _log{"InputController", DebugLevels::Warning};

    Vector2 CalculateInputDirection(const PointerEventData& e) const;
    // Takes a handle, not `this`: the wait runs on the scheduler and may outlive the controller.
    static Routine WaitForJoystickEnabled(ObjectPtr<InputController> self);
    void OnJoystickEnabled(const PointerEventData& begin);
    void StopJoystickWait();
    float ThresholdPixels();
    float CameraYaw();
};
