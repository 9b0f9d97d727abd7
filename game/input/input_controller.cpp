/*
 * Turns pointer callbacks into the controller's static events. A press is announced at once, but a
 * drag has to pass a small distance first: OnBeginDrag starts a waiting coroutine, OnDrag sets
 * _joystickEnabled when the distance is passed, and the coroutine's callback then announces the
 * drag. _active gates most events, while Pressed and s_isPressed follow the finger even when input
 * is switched off. _cachedEvent marks a drag whose DragBegin is still owed, and OnDrag pays it
 * once input is active.
 */
#include "game/input/input_controller.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/device/screen.h"
#include "toolkit/coroutines/coroutine_controller.h"

InputController::InputController(const Definition& definition)
    : _inputType(definition.inputType), _raycastCatcher(definition.raycastCatcher) {}

void InputController::Start() {
    _joystickEnabled = false;
    _idle = false;
    // Taken once; later size changes do not move the centre.
    _halfScreen = {static_cast<float>(Screen::Width()) * 0.5f, static_cast<float>(Screen::Height()) * 0.5f};
}

// The flag is cleared before Pressed is raised, so a listener that reads IsPressed already sees
// the release. Without a held press no event is sent.
void InputController::OnDisable() {
    StopJoystickWait();
    _cachedEvent.reset();
    if (!s_isPressed) return;
    s_isPressed = false;
    if (Pressed.HasListeners()) Pressed.Raise(false);
}

// ---- Pointer handlers ------------------------------------------------------------------------

void InputController::OnPointerDown(const PointerEventData& e) {
    if (_active && PointerDown.HasListeners()) PointerDown.Raise(e.pressPosition);
    s_isPressed = true;
    if (Pressed.HasListeners()) Pressed.Raise(true);
}

// Ending the wait here keeps a press that is already over from being announced as a drag
// afterwards.
void InputController::OnPointerUp(const PointerEventData&) {
    if (_active && PointerUp.HasListeners()) PointerUp.Raise();
    StopJoystickWait();
    s_isPressed = false;
    if (Pressed.HasListeners()) Pressed.Raise(false);
    _cachedEvent.reset();
}

// The drag is announced once the wait sees the threshold passed, at the earliest a frame later.
void InputController::OnBeginDrag(const PointerEventData& e) {
    // The callback holds an object handle and its own copy of the event, since both may be needed
    // after this call has returned. A wait still running under the same key is replaced.
    _dragStart = e.position;
    ObjectPtr<InputController> self(this);
    CoroutineController::StartCoroutine(WaitForJoystickEnabled(self), WaitJoystickCoroutineKey,
                                        /*overrideIfExists=*/true, [self, e](bool isStopped) {
                                            if (!isStopped && self) self->OnJoystickEnabled(e);
                                        });
}

// The distance is measured from the press position, and once passed it stays passed until the drag
// ends or Toggle runs, even if the finger comes back.
void InputController::OnDrag(const PointerEventData& e) {
    if (!_joystickEnabled && glm::distance(e.position, e.pressPosition) > ThresholdPixels())
        _joystickEnabled = true;

    // This mode reports a position rather than a direction, so it needs neither the threshold nor
    // the camera.
    if (_inputType == InputType::ScaledScreenSpace) {
        const Vector2 d = CalculateInputDirection(e);
        if (ScaledDragging.HasListeners()) ScaledDragging.Raise(Vector3{d.x, d.y, 0});
        return;
    }
    if (_inputType != InputType::ScreenSpace && !_joystickEnabled) return;

    // Screen up becomes forward on the ground, so with a camera yaw of 90 degrees an upward drag
    // (0, 1) turns into (1, 0, 0).
    const Vector2 d = CalculateInputDirection(e);
    // The screen direction laid on the ground and turned the way the camera looks.
    const Vector3 world = Quaternions::AngleAxis(CameraYaw(), Vectors::Up) * Vector3{d.x, 0, d.y};
    if (!_active) return;
    // Only the presence of the cached event counts; the position comes from the current event. It
    // goes out before Dragging, so listeners see the beginning first.
    if (_cachedEvent) {
        _cachedEvent.reset();
        if (DragBegin.HasListeners()) DragBegin.Raise(Vector3{e.pressPosition, 0});
    }
    if (Dragging.HasListeners()) Dragging.Raise(e.position, e.delta);
    if (DragInProgress.HasListeners()) DragInProgress.Raise(world, Vector3{d, 0});
}

void InputController::OnEndDrag(const PointerEventData& e) {
    _joystickEnabled = false;
    _idle = true;
    if (_active) {
        if (DragEnd.HasListeners()) DragEnd.Raise(e);
    } else {
        // The drag ended while input was off, so its owed DragBegin is dropped rather than raised
        // during a later drag.
        _cachedEvent.reset();
    }
}

// ---- Switching -------------------------------------------------------------------------------

void InputController::Toggle(bool on) {
    _joystickEnabled = false;
    _active = on;
    if (Image* catcher = _raycastCatcher.Get()) catcher->gameObject().SetActive(on);
    // _active is already set, otherwise OnDrag would return before raising its drag events. The
    // marker is set after the replay, so the next real drag update is the one that uses it up.
    if (on && s_isPressed) {
        if (_lastBeginEvent) OnDrag(*_lastBeginEvent);
        _cachedEvent = PointerEventData{};
    }
    StopJoystickWait();
}

void InputController::Reset() {
    s_isPressed = false;
    if (Pressed.HasListeners()) Pressed.Raise(false);
    Toggle(false);
}

// ---- Helpers ---------------------------------------------------------------------------------

Vector2 InputController::CalculateInputDirection(const PointerEventData& e) const {
    // Pressed at (100, 200) and dragged to (130, 240), the local joystick gives (30, 40); on a
    // 1080 x 1920 screen, screen space gives (-410, -720).
    switch (_inputType) {
        case InputType::ScaledScreenSpace:
            return {e.position.x / static_cast<float>(Screen::Width()),
                    e.position.y / static_cast<float>(Screen::Height())};
        case InputType::ScreenSpace:
            return e.position - _halfScreen;
        case InputType::LocalJoystick:
            return e.position - e.pressPosition;
    }
    return e.position;
}

Routine InputController::WaitForJoystickEnabled(ObjectPtr<InputController> self) {
    while (self && !self->_joystickEnabled) co_yield nullptr;
}

void InputController::OnJoystickEnabled(const PointerEventData& begin) {
    _idle = false;
    if (_active) {
        if (DragBegin.HasListeners()) DragBegin.Raise(Vector3{begin.pressPosition, 0});
        _lastBeginEvent = begin;
    } else {
        _cachedEvent = begin;
    }
}

void InputController::StopJoystickWait() {
    if (CoroutineController::IsCoroutineRunning(WaitJoystickCoroutineKey))
        CoroutineController::StopCoroutine(WaitJoystickCoroutineKey);
}

// A screen that reports no dots per inch would let any movement pass as a drag.
float InputController::ThresholdPixels() {
    float dpi = Screen::Dpi();
    // Written as a negation so that NaN is caught along with zero and negative values. The warning
    // is given once per controller, as this can run on many drag updates.
    if (!(dpi > 0) || !std::isfinite(dpi)) {
        if (!_dpiWarned)
            _log.Warning(fmt::format("the screen reports {} dots per inch; the drag threshold takes {}", dpi,
                                     DefaultDpi),
                         "OnDrag");
        _dpiWarned = true;
        dpi = DefaultDpi;
    }
    // At 160 dots per inch the threshold is 0.8 pixels, at 400 it is 2.
    return dpi * InitialInputTreshold();
}

float InputController::CameraYaw() {
    // The camera is looked up again when the handle is empty. With no camera the yaw is 0 and
    // directions stay unturned.
    if (!_mainCamera) _mainCamera = Camera::Main();
    Camera* camera = _mainCamera.Get();
    return camera ? camera->transform().EulerAngles().y : 0.0f;
}
