// The device's network reachability on Linux: reachable when an interface other than loopback
// is up and carries a route. The setting "net.forceOffline" makes it report no network, and
// "net.offlineWhileExists" while the file it names exists (an offline phase a test can end).
#pragma once

#include "platform/device/app.h"

namespace LinuxReachability {

NetworkReachability Probe();
// Makes Probe the source of Application::InternetReachability (overrides still win).
void Install();

}  // namespace LinuxReachability
