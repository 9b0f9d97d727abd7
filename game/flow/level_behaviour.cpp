/*
 * Ties a level's course to its field. Initialize announces the level, starts the tap tutorial and
 * sets the sky before running the caller's callback, while Start subscribes to the field's
 * AllCharsOutOfField. When that is raised, Complete launches the confetti and, after a delay,
 * raises the static Completed event.
 */
#include "game/flow/level_behaviour.h"

#include "game/field/field_controller.h"
#include "game/flow/confetti_behaviour.h"
#include "game/tutorials/tutorial_controller.h"
#include "platform/core/engine.h"
#include "toolkit/coroutines/coroutine_controller.h"

void LevelBehaviour::Initialize(std::function<void()> onInitialized) {
    if (Started.HasListeners()) Started.Raise();
    if (TutorialController* tutorials = TutorialController::Instance())
        tutorials->Play(TutorialType::Tap, nullptr, StartText, 1.0f);
    RenderSettings::SetSkybox(_skybox);
    if (onInitialized) onInitialized();
}

FieldController* LevelBehaviour::Field() const { return _fieldController.Get(); }

void LevelBehaviour::Start() {
    _fieldController = FindObjectOfType<FieldController>();
    if (FieldController* field = _fieldController.Get())
        field->AllCharsOutOfField.Subscribe(this, &LevelBehaviour::OnAllCharOut);
}

void LevelBehaviour::OnDisable() {
    // The field may be destroyed before this component; the pointer is then null and there is
    // nothing to unsubscribe from.
    if (FieldController* field = _fieldController.Get())
        field->AllCharsOutOfField.Unsubscribe(this, &LevelBehaviour::OnAllCharOut);
}

void LevelBehaviour::OnAllCharOut() { Complete(true, CompleteDelay); }

void LevelBehaviour::Complete(bool isSuccess, float delayTime) {
    if (isSuccess) ConfettiBehaviour::Launch();
    // The delayed action captures only the result, not this level, so it does not depend on the
    // level still existing.
    CoroutineController::DoAfterGivenTime(
        delayTime,
        [isSuccess] {
            if (Completed.HasListeners()) Completed.Raise(isSuccess);
        },
        std::nullopt, false, true);
}
