// The scheduler's calls written on the routine: EnumeratorExtensions::StartCoroutine(Fade()).
#pragma once

#include "toolkit/coroutines/coroutine_controller.h"

namespace EnumeratorExtensions {

// The routine is taken by value and moved on, so the scheduler becomes its owner. Its key is the
// generated one.
inline void StartCoroutine(Routine routine, bool overrideIfExists = false,
                           CoroutineController::FinishedCallback onFinished = {}) {
    CoroutineController::StartCoroutine(std::move(routine), overrideIfExists, std::move(onFinished));
}
// Passing std::nullopt here gives the same generated key as the form above.
inline void StartCoroutine(Routine routine, const CoroutineController::Key& key,
                           bool overrideIfExists = false,
                           CoroutineController::FinishedCallback onFinished = {}) {
    CoroutineController::StartCoroutine(std::move(routine), key, overrideIfExists, std::move(onFinished));
}
// A literal such as "fade" is a pointer, which C++ would rather convert to bool than to Key; this
// exact match keeps it a key.
inline void StartCoroutine(Routine routine, const char* key, bool overrideIfExists = false,
                           CoroutineController::FinishedCallback onFinished = {}) {
    CoroutineController::StartCoroutine(std::move(routine), key, overrideIfExists, std::move(onFinished));
}

// Only borrows the routine, unlike a start.
inline void StopCoroutine(const Routine& routine) { CoroutineController::StopCoroutine(routine); }
// Stops by the key alone; the routine is not looked at.
inline void StopCoroutine(const Routine& /*routine*/, std::string key) {
    CoroutineController::StopCoroutine(std::move(key));
}

}  // namespace EnumeratorExtensions
