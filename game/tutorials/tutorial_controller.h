// Plays at most one tutorial at a time from the views the scene gives it, one per type; the
// level flow plays the tap tutorial at every level start and stops it when the level completes.
#pragma once

#include <functional>
#include <string>

#include "game/tutorials/tutorial_dictionary.h"
#include "toolkit/utils/singleton_behaviour.h"

class TutorialController final : public SingletonBehaviour<TutorialController> {
public:
    TutorialDictionary& Tutorials() { return _tutorialDictionary; }
    // The tutorial now playing, or null.
    TutorialBase* ActiveTutorial() const { return _activeTutorial.Get(); }

    // Refused (error logged, not queued) while a tutorial plays or when the type has no live
    // view. onComplete runs when the tutorial has ended, after the controller is free again.
    void Play(TutorialType type, std::function<void()> onComplete, std::string text, float speedMultiplier);
    // The active tutorial ends at the next per-frame check, as after its gesture.
    void StopActiveTutorial();

protected:
    void OnAwake() override {}

private:
    TutorialDictionary _tutorialDictionary;
    ObjectPtr<TutorialBase> _activeTutorial;
};
