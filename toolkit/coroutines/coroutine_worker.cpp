/*
 * Keeps the list of tracked routine keys in step with the controller's two events, on an object
 * that survives scene loads. The subscriptions made in Awake are undone in OnDestroy, so the
 * events hold no handler of a destroyed worker.
 */
#include "toolkit/coroutines/coroutine_worker.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "toolkit/coroutines/coroutine_controller.h"

CoroutineWorker& CoroutineWorker::Instance() {
    if (CoroutineWorker* live = s_instance.Get()) return *live;
    GameObject& object = GameObject::Create("_CoroutineWorker");
    CoroutineWorker& worker = object.AddComponent<CoroutineWorker>();
    DontDestroyOnLoad(object);
    s_instance = &worker;
    return worker;
}

void CoroutineWorker::Awake() {
    CoroutineController::CoroutineStarted.Subscribe(this, &CoroutineWorker::OnCoroutineStarted);
    CoroutineController::CoroutineFinished.Subscribe(this, &CoroutineWorker::OnCoroutineFinished);
}

void CoroutineWorker::OnDestroy() {
    CoroutineController::CoroutineStarted.Unsubscribe(this, &CoroutineWorker::OnCoroutineStarted);
    CoroutineController::CoroutineFinished.Unsubscribe(this, &CoroutineWorker::OnCoroutineFinished);
}

void CoroutineWorker::OnCoroutineStarted(KesCoroutine& coroutine) {
    _activeCoroutines.push_back(coroutine.Key());
}

void CoroutineWorker::OnCoroutineFinished(KesCoroutine& coroutine, bool /*isStopped*/) {
    // The search starts at the front, where the oldest key sits. A key may be absent, since a
    // worker made after another was destroyed starts with an empty list.
    auto it = std::find(_activeCoroutines.begin(), _activeCoroutines.end(), coroutine.Key());
    if (it != _activeCoroutines.end()) _activeCoroutines.erase(it);
}
