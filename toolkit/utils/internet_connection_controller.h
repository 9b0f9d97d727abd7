// Whether the device has a network connection, from the platform's reachability polled once a
// second of real time, and an event on every change. Contacts no server. Main thread only.
#pragma once

#include <functional>

#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/device/app.h"

class InternetConnectionController {
public:
    InternetConnectionController() = delete;

    // Raised with the new state on every change of HasConnection.
    static inline Event<bool> StatusChanged;

    // Starts watching (installs the Linux reachability source, polls at once and then every
    // second); later calls do nothing.
    static void Initialize();
    static bool HasConnection() { return s_hasConnection; }
    static NetworkReachability InternetReachability() { return s_internetReachability; }
    // Runs the action now when connected, otherwise once, at the first change to connected.
    static void DoAfterConnectionAvailable(std::function<void()> action);

private:
    static inline bool s_hasConnection = false;
    static inline NetworkReachability s_internetReachability = NetworkReachability::NotReachable;
    static inline bool s_isInitialized = false;

    static void SetInternetReachability(NetworkReachability reachability);
    static void SetHasConnection(bool hasConnection);
    static Routine PollRoutine();
};
