// The combo counter of the in-game panel: every kill raises the count and shows "x<count>
// COMBO!"; 15 to 16 real seconds after the last kill the series ends and the text hides.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

struct ComboControllerDefinition {
    Text* text = nullptr;  // its object is shown and hidden
};

class ComboController final : public Behaviour {
public:
    using Definition = ComboControllerDefinition;
    explicit ComboController(const Definition& d = {});

    static constexpr const char* Prefix = "x";
    static constexpr const char* Suffix = " COMBO!";

    void OnKill();
    // Ends the series at once; a running countdown ends at its next tick.
    void ResetCombo();

    int32_t ComboCount() const { return _comboCount; }
    bool OnCountDown() const { return _onCountDown; }
    float CurrentCountDown() const { return _currentCountDown; }

protected:
    // The countdown stops with the panel; the next kill must start a new one.
    void OnDisable() override;

private:
    ObjectPtr<Text> _text;
    ObjectPtr<GameObject> _textObject;
    int32_t _comboCount = 0;
    bool _onCountDown = false;
    float _resetCountDown = 15;
    float _currentCountDown = 0;

    static Routine CountDown(ComboController* self);
    void SetText(int32_t count);
};
