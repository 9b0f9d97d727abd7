/*
 * Moves the hand in swings that restart from their own completion, changing side each time, while
 * a drag subscription waits to end the tutorial. The base class holds the playing flag that the
 * swing's callback checks, so Animate must call the base before the first Swing.
 */
#include "game/tutorials/drag_tutorial.h"

#include "game/input/input_controller.h"
#include "platform/animation/tween.h"

void DragTutorial::Animate(std::function<void()> onComplete, std::string text, float speedMultiplier) {
    TutorialBase::Animate(std::move(onComplete), std::move(text), 1.0f);
    _swing = SwingDistance;
    _speed = speedMultiplier;
    if (InputController::Instance()) {
        StopListening();  // one subscription, however the last run ended
        InputController::DragBegin.Subscribe(this, &DragTutorial::OnDragBegin);
    }
    Swing();
}

void DragTutorial::StopListening() {
    InputController::DragBegin.Unsubscribe(this, &DragTutorial::OnDragBegin);
}

void DragTutorial::Swing() {
    RectTransform* hand = HandImage();
    if (!hand) return;
    // The end step completes this tween; a swing that ends after the tutorial starts no other.
    ObjectPtr<DragTutorial> self(this);
    // Each leg takes 0.5 s at speed 1, so out and back is 1 s; speed 2 halves both.
    hand->DOAnchorPosX(_swing, 1.0f / _speed * 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(2, LoopType::Yoyo)
        .OnComplete([self] {
            DragTutorial* tutorial = self.Get();
            if (!tutorial || !tutorial->IsPlaying()) return;
            tutorial->_swing = -tutorial->_swing;
            tutorial->Swing();
        });
}

void DragTutorial::OnDragBegin(Vector3) {
    StopListening();
    OnFinish();
}
