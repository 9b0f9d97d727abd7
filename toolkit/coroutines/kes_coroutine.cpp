#include "toolkit/coroutines/kes_coroutine.h"

#include <exception>

#include "toolkit/coroutines/coroutine_controller.h"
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
        if (!Advance(*self)) {
            self->_running = false;
            break;
        }
        co_yield self->_routine.Current();
    }
    if (self->_callback) self->_callback(self->_stopped);
    self->Finished.Raise(*self, self->_stopped);
}

bool KesCoroutine::Advance(KesCoroutine& self) {
    // A routine that throws has ended: it must still leave the table, or its key would refuse
    // every later start.
    try {
        return self._routine.MoveNext();
    } catch (const std::exception& e) {
        CoroutineController::Log().Error("Coroutine FAILED! Key: " + self._key + " " + e.what());
    } catch (...) {
        CoroutineController::Log().Error("Coroutine FAILED! Key: " + self._key);
    }
    return false;
}
