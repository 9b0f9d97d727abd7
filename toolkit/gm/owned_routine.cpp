/*
 * Ties a scheduler routine to its owner by remembering both the key and a weak pointer to the
 * coroutine registered under it. Start and Adopt record that pair, and IsRunning and Stop act only
 * while Holds finds the same coroutine in the table.
 */
#include "toolkit/gm/owned_routine.h"

#include <utility>

#include "toolkit/coroutines/coroutine_controller.h"

bool OwnedRoutine::Start(Routine routine, const std::string& key, bool overrideIfExists) {
    // Looked up before the start, because afterwards the key is present either way and Adopt would
    // take another owner's routine.
    const bool free = overrideIfExists || !CoroutineController::Coroutines().contains(key);
    CoroutineController::StartCoroutine(std::move(routine), key, overrideIfExists);
    if (!free) return false;
    Adopt(key);
    return IsRunning();
}

void OwnedRoutine::Adopt(const std::string& key) {
    const auto& table = CoroutineController::Coroutines();
    auto it = table.find(key);
    _key = key;
    _coroutine = it == table.end() ? std::weak_ptr<KesCoroutine>() : it->second;
}

bool OwnedRoutine::Holds() const {
    auto mine = _coroutine.lock();
    if (!mine) return false;
    const auto& table = CoroutineController::Coroutines();
    auto it = table.find(_key);
    // Comparing pointers as well as keys tells this routine from a later one registered under the
    // same key.
    return it != table.end() && it->second == mine;
}

bool OwnedRoutine::IsRunning() const { return Holds() && CoroutineController::IsCoroutineRunning(_key); }

void OwnedRoutine::Stop() {
    if (Holds()) CoroutineController::StopCoroutine(_key);
    _coroutine.reset();
}
