/*
 * Passes each query straight on to Application at every call and keeps no copy of the answer.
 */
#include "toolkit/utils/device_utility.h"

#include "platform/device/app.h"

namespace DeviceUtility {

std::string GetDeviceOs() { return Application::OperatingSystem(); }
std::string GetDeviceModel() { return Application::DeviceModel(); }
std::string GetDeviceUniqueId() { return Application::DeviceUniqueIdentifier(); }

}  // namespace DeviceUtility
