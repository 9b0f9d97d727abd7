// The device's network reachability on Linux: reachable when an interface other than loopback
// is up and carries a route. The setting "net.forceOffline" makes it report no network (tests).
#pragma once

#include "platform/device/app.h"

namespace LinuxReachability {

NetworkReachability Probe();
// Makes Probe the source of Application::InternetReachability (overrides still win).
void Install();

}  // namespace LinuxReachability
