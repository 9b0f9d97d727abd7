/*
 * Pulses the hand with an endless scale tween until a pointer press raises the base class's flag;
 * the base's end step then kills the tween.
 */
#include "game/tutorials/tap_tutorial.h"

#include "game/input/input_controller.h"
#include "platform/animation/tween.h"

void TapTutorial::Animate(std::function<void()> onComplete, std::string text, float speedMultiplier) {
    TutorialBase::Animate(std::move(onComplete), std::move(text), 1.0f);
    RectTransform* hand = HandImage();
    // Reset first because the pulse shrinks to 0.6 of the current scale: a run started at 0.6
    // would otherwise pulse down to 0.36.
    if (hand) hand->SetLocalScale(_initialScale);
    if (InputController::Instance()) {
        StopListening();  // one subscription, however the last run ended
        InputController::PointerDown.Subscribe(this, &TapTutorial::OnPointerDown);
    }
    if (hand)
        hand->DOScale(hand->LocalScale() * 0.6f, 1.0f / speedMultiplier * 0.4f)
            .SetEase(Ease::InExpo)
            .SetLoops(-1, LoopType::Yoyo);
}

void TapTutorial::StopListening() {
    InputController::PointerDown.Unsubscribe(this, &TapTutorial::OnPointerDown);
}

void TapTutorial::OnPointerDown(Vector2) {
    StopListening();
    OnFinish();
    if (RectTransform* hand = HandImage()) hand->SetLocalScale(_initialScale);
}
