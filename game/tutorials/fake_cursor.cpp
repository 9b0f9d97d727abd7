/*
 * Hides the system cursor on enable and gives it back on disable; in between, Update moves this
 * object to the mouse and reads the keys. Enabling and selecting both hide all graphics first,
 * then reveal the one at the current index.
 */
#include "game/tutorials/fake_cursor.h"

#include "platform/device/input.h"

void FakeCursor::OnEnable() {
    Input::SetCursorVisible(false);
    ShowOnlyCurrent();
    _enabled = true;
}

void FakeCursor::OnDisable() { Input::SetCursorVisible(true); }

void FakeCursor::Update() {
    const Vector2 mouse = Input::MousePosition();
    transform().SetPosition({mouse.x, mouse.y, 0});
    const auto count = static_cast<int32_t>(_cursors.size());
    if (Input::GetKeyDown(KeyCode::K)) {
        // Wraps backwards: with 3 cursors, 0 goes to 2. The count check keeps an empty set from
        // selecting -1.
        if (count > 0) Select(currentCursor <= 0 ? count - 1 : currentCursor - 1);
    } else if (Input::GetKeyDown(KeyCode::L)) {
        if (count > 0) Select(currentCursor >= count - 1 ? 0 : currentCursor + 1);
    } else if (Input::GetKeyDown(KeyCode::Space)) {
        // _enabled still holds the old state in these two calls, so it must be flipped last.
        Input::SetCursorVisible(_enabled);
        SetCurrentShown(!_enabled);
        _enabled = !_enabled;
    }
}

void FakeCursor::Select(int32_t index) {
    currentCursor = index;
    ShowOnlyCurrent();
}

void FakeCursor::ShowOnlyCurrent() {
    for (auto& cursor : _cursors)
        if (GameObject* go = cursor.Get()) go->SetActive(false);
    SetCurrentShown(true);
}

// An index outside the set shows nothing rather than failing.
void FakeCursor::SetCurrentShown(bool shown) {
    if (currentCursor < 0 || currentCursor >= static_cast<int32_t>(_cursors.size())) return;
    if (GameObject* go = _cursors[static_cast<size_t>(currentCursor)].Get()) go->SetActive(shown);
}
