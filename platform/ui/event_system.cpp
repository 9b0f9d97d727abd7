#include "platform/ui/event_system.h"

#include <algorithm>
#include <memory>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace {

// Components of the first object from `from` upwards that handles the event.
template <typename Handler>
GameObject* HandlerObject(GameObject* from) {
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->Parent()) {
        for (const auto& c : t->gameObject().Components())
            if (dynamic_cast<Handler*>(c.get()) && c->IsActiveAndEnabled() && !c->IsDestroying())
                return &t->gameObject();
    }
    return nullptr;
}

// Handlers may destroy or add components while they run, or deliver events of their own: each
// delivery takes its handlers onto the kept stack above the ones it runs inside, so a steady
// stream of events allocates nothing.
template <typename Handler, typename Call>
void Deliver(GameObject* target, std::vector<ObjectPtr<Component>>& stack, Call&& call) {
    if (!target) return;
    const size_t base = stack.size();
    for (const auto& c : target->Components())
        if (dynamic_cast<Handler*>(c.get())) stack.emplace_back(c.get());
    const size_t end = stack.size();
    for (size_t i = base; i < end; ++i)
        if (Component* c = stack[i].Get(); c && c->IsActiveAndEnabled() && !c->IsDestroying())
            call(*dynamic_cast<Handler*>(c));
    stack.resize(base);
}

}  // namespace

EventSystem& EventSystem::Current() {
    static std::unique_ptr<EventSystem> current;
    static std::weak_ptr<void> engineToken;
    if (engineToken.expired()) {
        // A new engine: a fresh event system, processed in its input stage.
        current = std::unique_ptr<EventSystem>(new EventSystem());
        auto token = std::make_shared<int>(0);
        engineToken = token;
        EventSystem* es = current.get();
        Engine::Current().AddStage(FrameStage::Input, [es, token] { es->Process(); });
    }
    return *current;
}

void EventSystem::QueuePointer(PointerPhase phase, Vector2 position) { _queue.push_back({phase, position}); }

// Samples queued by a handler meanwhile are taken in the same pass.
void EventSystem::Process() {
    for (size_t i = 0; i < _queue.size(); ++i) {
        const Sample s = _queue[i];
        switch (s.phase) {
            case PointerPhase::Down:
                _down ? Move(s.position) : Down(s.position);
                break;
            case PointerPhase::Move:
                Move(s.position);
                break;
            case PointerPhase::Up:
                Up(s.position);
                break;
        }
    }
    _queue.clear();
}

namespace {
bool Hits(const Graphic& g, Vector2 point) {
    if (!g.RaycastTarget() || g.WillBeDestroyed()) return false;
    const RectTransform* rect = g.Rect();
    return rect && rect->ContainsScreenPoint(point);
}
}  // namespace

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 point) const {
    std::vector<Graphic*> out;
    const std::vector<OrderedGraphic>& graphics = _order.Collect();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        if (Hits(*it->graphic, point)) out.push_back(it->graphic);
    return out;
}

// The topmost, without a list: a tap allocates nothing.
Graphic* EventSystem::Raycast(Vector2 point) const {
    const std::vector<OrderedGraphic>& graphics = _order.Collect();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        if (Hits(*it->graphic, point)) return it->graphic;
    return nullptr;
}

void EventSystem::Down(Vector2 p) {
    _down = true;
    _position = p;
    _pointer = {};
    _pointer.position = _pointer.pressPosition = p;
    _pointer.eligibleForClick = true;
    Graphic* hit = Raycast(p);
    GameObject* hitObject = hit ? &hit->gameObject() : nullptr;
    _pointer.raycastTarget = hitObject;
    GameObject* press = HandlerObject<IPointerDownHandler>(hitObject);
    if (!press) press = HandlerObject<IPointerClickHandler>(hitObject);
    _pointer.pointerPress = press;
    _pointer.pointerDrag = HandlerObject<IDragHandler>(hitObject);
    const PointerEventData e = _pointer;
    Deliver<IPointerDownHandler>(press, _handlers, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
}

void EventSystem::Move(Vector2 p) {
    const Vector2 previous = _position;
    _position = p;
    if (!_down) return;
    _pointer.delta = p - previous;
    _pointer.position = p;
    GameObject* drag = _pointer.pointerDrag.Get();
    if (drag && !_pointer.dragging && glm::length(p - _pointer.pressPosition) >= _dragThreshold) {
        _pointer.dragging = true;
        const PointerEventData e = _pointer;
        Deliver<IBeginDragHandler>(drag, _handlers, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
        // A drag taken by another element (a scroll area under a button) ends the press.
        GameObject* press = _pointer.pointerPress.Get();
        if (press && press != drag) {
            Deliver<IPointerUpHandler>(press, _handlers, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
            _pointer.pointerPress.Reset();
            _pointer.eligibleForClick = false;
        }
    }
    if (_pointer.dragging && _pointer.delta != Vector2{0, 0}) {
        const PointerEventData e = _pointer;
        Deliver<IDragHandler>(_pointer.pointerDrag.Get(), _handlers, [&](IDragHandler& h) { h.OnDrag(e); });
    }
}

void EventSystem::Up(Vector2 p) {
    if (!_down) return;
    if (p != _position) Move(p);
    _pointer.delta = {0, 0};
    const PointerEventData e = _pointer;
    GameObject* press = _pointer.pointerPress.Get();
    Deliver<IPointerUpHandler>(press, _handlers, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    // A click needs the release over the element that took the press.
    Graphic* hit = Raycast(p);
    GameObject* clickUnder = HandlerObject<IPointerClickHandler>(hit ? &hit->gameObject() : nullptr);
    if (press && press == clickUnder && _pointer.eligibleForClick)
        Deliver<IPointerClickHandler>(press, _handlers,
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    if (_pointer.dragging)
        Deliver<IEndDragHandler>(_pointer.pointerDrag.Get(), _handlers,
                                 [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    _pointer = {};
    _down = false;
}
