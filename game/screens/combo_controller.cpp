#include "game/screens/combo_controller.h"

#include <string>

#include "platform/core/game_object.h"

ComboController::ComboController(const Definition& d) : _text(d.text) {
    if (d.text) _textObject = &d.text->gameObject();
}

void ComboController::SetText(int32_t count) {
    if (Text* text = _text.Get()) text->SetText(Prefix + std::to_string(count) + Suffix);
}

// The countdown is restored before a new countdown routine takes its first step, so the kill
// that starts a series is counted and shown like every other.
void ComboController::OnKill() {
    ++_comboCount;
    SetText(_comboCount);
    if (GameObject* go = _textObject.Get()) {
        go->SetActive(false);
        go->SetActive(true);
    }
    _currentCountDown = _resetCountDown;
    if (!_onCountDown) {
        _onCountDown = true;
        if (!StartCoroutine(CountDown(this))) _onCountDown = false;
    }
}

void ComboController::ResetCombo() {
    if (GameObject* go = _textObject.Get()) go->SetActive(false);
    _comboCount = 0;
    _currentCountDown = 0;
    SetText(0);
}

void ComboController::OnDisable() { _onCountDown = false; }

// Real time: ticks of one second keep their own phase.
Routine ComboController::CountDown(ComboController* self) {
    while (self->_currentCountDown > 0) {
        self->_currentCountDown -= 1;
        co_yield WaitForSecondsRealtime{1.0f};
    }
    self->_onCountDown = false;
    self->ResetCombo();
}
