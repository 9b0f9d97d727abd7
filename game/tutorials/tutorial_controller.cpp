/*
 * Starts the view registered for a type and holds it as the active one until its end callback
 * clears it. A handle rather than a flag marks the controller as busy, so a destroyed view frees
 * it too.
 */
#include "game/tutorials/tutorial_controller.h"

#include "platform/core/log.h"

void TutorialController::Play(TutorialType type, std::function<void()> onComplete, std::string text,
                              float speedMultiplier) {
    if (_activeTutorial) {
        Log::Error("There is a tutorial which is currently running!");
        return;
    }
    ObjectPtr<TutorialBase> view;
    if (!_tutorialDictionary.TryGetValue(type, view) || !view) {
        Log::Error("There is not a tutorial with type: type");
        return;
    }
    _activeTutorial = view;
    ObjectPtr<TutorialController> self(this);
    // The callback compares life blocks because Get() gives null for a destroyed view and could no
    // longer tell which view a handle meant.
    view->Animate(
        [self, view, onComplete = std::move(onComplete)] {
            // Only the tutorial this run started is cleared (its view may be gone by now).
            if (TutorialController* controller = self.Get();
                controller && controller->_activeTutorial.LifeBlock() == view.LifeBlock())
                controller->_activeTutorial.Reset();
            if (onComplete) onComplete();
        },
        std::move(text), speedMultiplier);
}

// _activeTutorial stays set until the view's end step, so a Play called right after this is still
// refused.
void TutorialController::StopActiveTutorial() {
    if (TutorialBase* active = _activeTutorial.Get())
        active->OnFinish();
    else
        Log::Warning("There is not an active tutorial!");
}
