// Confetti played in timed batches when a level is won. Launch() reaches every enabled confetti
// component; each plays its batches in order, waiting on scaled game time.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/effects.h"

struct ConfettiBatch {
    std::vector<ObjectPtr<ParticleSystem>> Confettis;
    float Delay = 0;  // scaled seconds waited before this batch; 0.01 or less: none
};

struct ConfettiBehaviourDefinition {
    std::vector<ConfettiBatch> batches{};
    float delayAfterSequence = 0;
};

class ConfettiBehaviour final : public Behaviour {
public:
    using Definition = ConfettiBehaviourDefinition;
    explicit ConfettiBehaviour(const Definition& d = {})
        : _batches(d.batches), _delayAfterSequence(d.delayAfterSequence) {}

    static inline Event<> LaunchBegin;
    static inline Event<> LaunchEnd;
    static bool SceneHasConfetti() { return LaunchBegin.HasListeners(); }

    // Starts the sequence of every enabled confetti component (again from the first batch when
    // one is running); nothing when there is none.
    static void Launch();

    const std::vector<ConfettiBatch>& Batches() const { return _batches; }
    bool IsLaunching() const { return _confettiRoutine.IsRunning(); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<ConfettiBatch> _batches;
    float _delayAfterSequence;
    Coroutine _confettiRoutine;

    void OnLaunchBegin();
    static Routine LaunchConfettis(ConfettiBehaviour* self);
};
