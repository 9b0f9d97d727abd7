// The UI event system: one pointer, routed in screen pixels to the topmost raycast-target
// graphic (canvas sorting order, then hierarchy order, later siblings on top). Handlers are
// interfaces on components; events are delivered in the engine's input stage from a queue the
// window layer and tests feed.
#pragma once

#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/draw_order.h"

class Graphic;

struct PointerEventData {
    Vector2 position{0, 0};
    Vector2 pressPosition{0, 0};          // where the pointer went down
    Vector2 delta{0, 0};                  // movement since the previous event
    ObjectPtr<GameObject> pointerPress;   // receives up and click
    ObjectPtr<GameObject> pointerDrag;    // receives the drag events
    ObjectPtr<GameObject> raycastTarget;  // the graphic's object hit on press
    bool dragging = false;
    bool eligibleForClick = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& e) = 0;
};

enum class PointerPhase { Down, Move, Up };

class EventSystem {
public:
    // The event system of the running engine, made on first use.
    static EventSystem& Current();

    // Pointer samples in screen pixels (origin bottom left), handled in order in the next
    // input stage. A second down while the pointer is down is taken as a move.
    void QueuePointer(PointerPhase phase, Vector2 position);
    void QueuePointerDown(Vector2 p) { QueuePointer(PointerPhase::Down, p); }
    void QueuePointerMove(Vector2 p) { QueuePointer(PointerPhase::Move, p); }
    void QueuePointerUp(Vector2 p) { QueuePointer(PointerPhase::Up, p); }

    // Screen pixels the pointer must move from the press before a drag begins: the finger's
    // travel, the same on a scaled canvas as on an unscaled one.
    float DragThreshold() const { return _dragThreshold; }
    void SetDragThreshold(float pixels) { _dragThreshold = pixels; }

    bool IsPointerDown() const { return _down; }
    Vector2 PointerPosition() const { return _position; }

    // Raycast-target graphics under the point, topmost first.
    std::vector<Graphic*> RaycastAll(Vector2 screenPoint) const;
    Graphic* Raycast(Vector2 screenPoint) const;

private:
    struct Sample {
        PointerPhase phase;
        Vector2 position;
    };
    std::vector<Sample> _queue;
    std::vector<ObjectPtr<Component>> _handlers;  // of the deliveries under way, innermost last
    mutable GraphicOrder _order;
    PointerEventData _pointer;
    Vector2 _position{0, 0};
    float _dragThreshold = 10;
    bool _down = false;

    void Process();
    void Down(Vector2 p);
    void Move(Vector2 p);
    void Up(Vector2 p);
};
