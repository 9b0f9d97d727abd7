/*
 * Turns reachability samples into a connection flag and change events. A sample goes through
 * SetInternetReachability and then SetHasConnection, and each stops when its value is unchanged.
 */
#include "toolkit/utils/internet_connection_controller.h"

#include <memory>

#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/utils/device_reachability.h"

void InternetConnectionController::Initialize() {
    if (s_isInitialized) return;
    s_isInitialized = true;
    // Must precede the first read below, so that the first sample can already come from the
    // installed probe.
    DeviceReachability::Install();
    SetInternetReachability(Application::InternetReachability());
    CoroutineController::StartCoroutine(PollRoutine().Named("InternetConnectionController", "PollRoutine"));
}

void InternetConnectionController::DoAfterConnectionAvailable(std::function<void()> action) {
    if (s_hasConnection) {
        action();
        return;
    }
    // The handler needs its own subscription to remove itself, but Subscribe returns it only after
    // the handler is built; the shared holder bridges that gap.
    auto subscription = std::make_shared<EventSubscription>();
    *subscription = StatusChanged.Subscribe([subscription, action = std::move(action)](bool hasConnection) {
        if (!hasConnection) return;
        StatusChanged.Unsubscribe(*subscription);
        action();
    });
}

void InternetConnectionController::SetInternetReachability(NetworkReachability reachability) {
    if (reachability == s_internetReachability) return;
    s_internetReachability = reachability;
    SetHasConnection(reachability != NetworkReachability::NotReachable);
}

void InternetConnectionController::SetHasConnection(bool hasConnection) {
    if (hasConnection == s_hasConnection) return;
    // Stored before raising, so handlers that call HasConnection see the new state.
    s_hasConnection = hasConnection;
    StatusChanged.Raise(hasConnection);
}

Routine InternetConnectionController::PollRoutine() {
    while (true) {
        SetInternetReachability(Application::InternetReachability());
        co_yield WaitForSecondsRealtime{1.0f};
    }
}
