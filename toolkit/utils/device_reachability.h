// The device's network reachability. On Linux (device_reachability_linux.cpp): reachable when
// an interface other than loopback is up and carries a route; in the browser
// (device_reachability_browser.cpp): when the browser says it is online. The setting
// "net.forceOffline" makes it report no network, and "net.offlineWhileExists" while the file it
// names exists (an offline phase a test can end).
#pragma once

#include "platform/device/app.h"

namespace DeviceReachability {

NetworkReachability Probe();
// Makes Probe the source of Application::InternetReachability (overrides still win).
void Install();

}  // namespace DeviceReachability
