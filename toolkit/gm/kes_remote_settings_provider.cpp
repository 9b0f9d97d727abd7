#include "toolkit/gm/kes_remote_settings_provider.h"

#include <memory>

#include "toolkit/coroutines/coroutine_controller.h"

void KesRemoteSettingsProvider::DoAfterInitialized(std::function<void()> action) {
    if (IsInitialized) {
        action();
        return;
    }
    auto subscription = std::make_shared<EventSubscription>();
    *subscription = Initialized.Subscribe([this, subscription, action = std::move(action)](bool) {
        Initialized.Unsubscribe(*subscription);
        action();
    });
}

void KesRemoteSettingsProvider::SetRemoteSettingsReceived(bool success) {
    IsRemoteSettingsReceived = success;
    RemoteSettingsReceived.Raise(success);
    // A physics step later, so every RemoteSettingsReceived handler ran before readiness. A
    // completion while the last one's step is still pending (the backend answering right after
    // the offline fallback) joins it rather than being refused, and gets its own event.
    _pendingReadiness.push_back(success);
    if (CoroutineController::IsCoroutineRunning(ReadinessKey)) return;
    CoroutineController::DoAfterFixedUpdate([this] { RaiseReadiness(); }, ReadinessKey, false);
}

void KesRemoteSettingsProvider::RaiseReadiness() {
    while (!_pendingReadiness.empty()) {
        const bool success = _pendingReadiness.front();
        _pendingReadiness.erase(_pendingReadiness.begin());
        IsInitialized = true;
        Initialized.Raise(success);
    }
}
