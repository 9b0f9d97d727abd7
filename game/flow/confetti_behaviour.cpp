/*
 * Plays batches of particle systems in order, driven by a static event: Launch raises LaunchBegin,
 * and each enabled component answers with a coroutine of its own. Each coroutine that gets through
 * its batches raises LaunchEnd, so several components raise it several times.
 */
#include "game/flow/confetti_behaviour.h"

namespace {
constexpr float kNoWait = 0.01f;
}

void ConfettiBehaviour::Launch() {
    if (LaunchBegin.HasListeners()) LaunchBegin.Raise();
}

void ConfettiBehaviour::OnEnable() { LaunchBegin.Subscribe(this, &ConfettiBehaviour::OnLaunchBegin); }

void ConfettiBehaviour::OnDisable() { LaunchBegin.Unsubscribe(this, &ConfettiBehaviour::OnLaunchBegin); }

void ConfettiBehaviour::OnLaunchBegin() {
    // Stopping the old run first keeps two runs from driving the same systems; the stopped one
    // does not get to raise LaunchEnd.
    if (_confettiRoutine) StopCoroutine(_confettiRoutine);
    _confettiRoutine = StartCoroutine(LaunchConfettis(this));
}

// Runs on this component, which outlives it: a routine stops with its host.
Routine ConfettiBehaviour::LaunchConfettis(ConfettiBehaviour* self) {
    for (size_t i = 0; i < self->_batches.size(); ++i) {
        if (self->_batches[i].Delay > kNoWait) co_yield WaitForSeconds{self->_batches[i].Delay};
        for (const ObjectPtr<ParticleSystem>& confetti : self->_batches[i].Confettis) {
            ParticleSystem* system = confetti.Get();
            if (!system) continue;
            system->Stop();
            system->Clear();
            system->Play();
        }
    }
    if (self->_delayAfterSequence > kNoWait) co_yield WaitForSeconds{self->_delayAfterSequence};
    if (LaunchEnd.HasListeners()) LaunchEnd.Raise();
}
