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
    // A physics step later, so every RemoteSettingsReceived handler ran before readiness.
    CoroutineController::DoAfterFixedUpdate(
        [this, success] {
            IsInitialized = true;
            Initialized.Raise(success);
        },
        "gmRemoteSettingsInitialization", false);
}
