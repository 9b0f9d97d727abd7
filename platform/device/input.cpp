/*
 * Queues key changes and applies them together in the engine's input stage, so key queries between
 * two stages agree. First use under an engine registers that stage, whose lambda owns a token;
 * once the token expires the state starts afresh. The pointer position comes from the event system
 * instead.
 */
#include "platform/device/input.h"

#include <bitset>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/event_system.h"

namespace {

constexpr size_t kKeys = static_cast<size_t>(KeyCode::Count);

struct InputState {
    std::bitset<kKeys> held, down, up;
    std::vector<std::pair<KeyCode, bool>> queue;
    bool multiTouch = true;
    bool cursorVisible = true;

    // Edges are measured against held, so a repeated press gives no second down. A press and
    // release queued together set both down and up and leave the key not held.
    void Apply() {
        down.reset();
        up.reset();
        for (auto [key, pressed] : queue) {
            const size_t i = static_cast<size_t>(key);
            if (pressed && !held[i]) down[i] = true;
            if (!pressed && held[i]) up[i] = true;
            held[i] = pressed;
        }
        queue.clear();
    }
};

// The state of the running engine; registered in its input stage on first use.
InputState& State() {
    static InputState state;
    static std::weak_ptr<void> engineToken;
    if (engineToken.expired()) {
        state = {};
        auto token = std::make_shared<int>(0);
        engineToken = token;
        Engine::Current().AddStage(FrameStage::Input, [token] { state.Apply(); });
    }
    return state;
}

// Keeps the index inside the bitsets: KeyCode::Count, one past the end, lands on the last slot.
size_t Index(KeyCode key) { return std::min(static_cast<size_t>(key), kKeys - 1); }

}  // namespace

bool Input::GetKeyDown(KeyCode key) { return State().down[Index(key)]; }
bool Input::GetKeyUp(KeyCode key) { return State().up[Index(key)]; }
bool Input::GetKey(KeyCode key) { return State().held[Index(key)]; }
void Input::QueueKey(KeyCode key, bool down) {
    if (key != KeyCode::None && key != KeyCode::Count) State().queue.emplace_back(key, down);
}
Vector2 Input::MousePosition() { return EventSystem::Current().PointerPosition(); }
bool Input::MultiTouchEnabled() { return State().multiTouch; }
void Input::SetMultiTouchEnabled(bool enabled) { State().multiTouch = enabled; }
bool Input::CursorVisible() { return State().cursorVisible; }
void Input::SetCursorVisible(bool visible) { State().cursorVisible = visible; }
