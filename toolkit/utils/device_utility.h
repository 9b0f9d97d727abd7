// Device identity as the GM client reports it: operating system, model and a device id, taken
// from the engine's application facts (which settings can override to simulate a device).
#pragma once

#include <string>

namespace DeviceUtility {

std::string GetDeviceOs();
std::string GetDeviceModel();
// Never empty; the GM configuration stores the first id it gets and keeps it.
std::string GetDeviceUniqueId();

}  // namespace DeviceUtility
