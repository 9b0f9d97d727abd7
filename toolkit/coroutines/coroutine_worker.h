// The hidden, persistent scene object that hosts every routine of the CoroutineController, so
// that they do not die with any scene component. Made on first use, again if destroyed.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

class KesCoroutine;

class CoroutineWorker : public Behaviour {
public:
    static CoroutineWorker& Instance();

    // Keys of the tracked routines in start order; for inspection only.
    std::vector<std::string> ActiveCoroutines() const {
        return {_activeCoroutines.begin(), _activeCoroutines.end()};
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline ObjectPtr<CoroutineWorker> s_instance;
    // Routines mostly end in start order, so the removal is mostly at the front.
    std::deque<std::string> _activeCoroutines;

    void OnCoroutineStarted(KesCoroutine& coroutine);
    void OnCoroutineFinished(KesCoroutine& coroutine, bool isStopped);
};
