// Replaces the system mouse cursor by one of a set of sprite objects that follows the pointer:
// K and L pick the previous and next one, Space switches between it and the system cursor.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

class FakeCursor final : public Behaviour {
public:
    // The cursor graphics; set before the component is enabled.
    const std::vector<ObjectPtr<GameObject>>& Cursors() const { return _cursors; }
    void SetCursors(std::vector<ObjectPtr<GameObject>> cursors) { _cursors = std::move(cursors); }
    // Index of the shown cursor.
    int32_t currentCursor = 0;
    // The fake cursor is shown (and the system one hidden).
    bool IsShown() const { return _enabled; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    std::vector<ObjectPtr<GameObject>> _cursors;
    bool _enabled = false;

    void Select(int32_t index);
    void ShowOnlyCurrent();
    void SetCurrentShown(bool shown);
};
