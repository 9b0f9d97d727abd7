#include "toolkit/coroutines/kes_coroutine.h"

#include "toolkit/coroutines/coroutine_worker.h"

std::shared_ptr<KesCoroutine> KesCoroutine::Create(std::string key, Routine routine,
                                                   FinishedCallback callback) {
    return std::make_shared<KesCoroutine>(Private{}, std::move(key), std::move(routine), std::move(callback));
}

KesCoroutine::KesCoroutine(Private, std::string key, Routine routine, FinishedCallback callback)
    : _key(std::move(key)), _routine(std::move(routine)), _callback(std::move(callback)) {}

void KesCoroutine::Start() {
    if (_running) return;
    _running = true;
    CoroutineWorker::Instance().StartCoroutine(Run(shared_from_this()));
}

void KesCoroutine::Stop() {
    _running = false;
    _stopped = true;
}

Routine KesCoroutine::Run(std::shared_ptr<KesCoroutine> self) {
    // The engine takes this first step inside the start call; the routine's own first step
    // waits for the next frame.
    co_yield nullptr;
    while (self->_running) {
        if (!self->_routine.MoveNext()) {
            self->_running = false;
            break;
        }
        co_yield self->_routine.Current();
    }
    if (self->_callback) self->_callback(self->_stopped);
    self->Finished.Raise(*self, self->_stopped);
}
