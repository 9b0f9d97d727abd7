// Input facade: keys pressed this frame (the back key is Escape), the pointer position and the
// multi-touch switch. The window layer and tests queue key changes; they apply in the input stage.
#pragma once

#include <cstdint>

#include "platform/core/math.h"

enum class KeyCode : uint8_t {
    None,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Count
};

class Input {
public:
    static bool GetKeyDown(KeyCode key);  // went down this frame
    static bool GetKeyUp(KeyCode key);    // went up this frame
    static bool GetKey(KeyCode key);      // held
    static void QueueKey(KeyCode key, bool down);

    // The UI pointer's last position, in screen pixels.
    static Vector2 MousePosition();

    // Off: one pointer only (the game switches it off at boot).
    static bool MultiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);
    static bool CursorVisible();
    static void SetCursorVisible(bool visible);
};
