/*
 * Shows a tutorial view and waits on a scheduled condition for its flag. OnFinish only raises the
 * flag; the scheduled step then runs End and the caller's onComplete. Animate clears the flag
 * before scheduling, so a finish left from an earlier run cannot end the new one.
 */
#include "game/tutorials/tutorial_base.h"

#include "platform/animation/tween.h"
#include "platform/core/game_object.h"
#include "toolkit/coroutines/coroutine_controller.h"

TutorialBase::TutorialBase(const Definition& definition)
    : _handImage(definition.handImage), _text(definition.text) {}

void TutorialBase::Animate(std::function<void()> onComplete, std::string text, float speedMultiplier) {
    _isClicked = false;
    gameObject().SetActive(true);
    _speedMultiplier = speedMultiplier;
    if (!text.empty() && _text) _text->SetText(std::move(text));
    _playing = true;

    // The wait runs on the scheduler, so it holds the view by handle: a destroyed view ends it.
    ObjectPtr<TutorialBase> self(this);
    CoroutineController::DoAfterCondition([self] { return !self || self->_isClicked; },
                                          [self, onComplete = std::move(onComplete)] {
                                              // A destroyed view skips End, but onComplete still
                                              // runs, so the caller is not left waiting.
                                              if (TutorialBase* view = self.Get()) view->End();
                                              if (onComplete) onComplete();
                                          });
}

void TutorialBase::OnFinish() { _isClicked = true; }

void TutorialBase::End() {
    // Cleared before the hand's tweens are completed below: DragTutorial's completion callback
    // checks IsPlaying and would start another swing.
    _playing = false;
    StopListening();
    gameObject().SetActive(false);
    if (RectTransform* hand = _handImage.Get()) Tween::Kill(*hand, /*complete=*/true);
}
