// Delayed calls written on the action: ActionExtensions::DoAfterGivenTime(action, 2.0f).
#pragma once

#include "toolkit/coroutines/coroutine_controller.h"

namespace ActionExtensions {

// After `time` real seconds; untracked without a key.
inline void DoAfterGivenTime(CoroutineController::Action action, float time,
                             const CoroutineController::Key& key = std::nullopt) {
    CoroutineController::DoAfterGivenTime(time, std::move(action), key, false, true);
}

}  // namespace ActionExtensions
