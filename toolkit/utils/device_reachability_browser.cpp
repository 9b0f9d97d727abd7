// Reachability in the browser: what navigator.onLine says (false only when the device has no
// network at all; a page that loaded has had one).
#include <emscripten.h>
#include <sys/stat.h>

#include <string>

#include "platform/core/settings.h"
#include "toolkit/utils/device_reachability.h"

NetworkReachability DeviceReachability::Probe() {
    if (Settings::GetBool("net.forceOffline", false)) return NetworkReachability::NotReachable;
    if (const std::string flag = Settings::GetString("net.offlineWhileExists", ""); !flag.empty()) {
        struct stat info {};
        if (::stat(flag.c_str(), &info) == 0) return NetworkReachability::NotReachable;
    }
    const int online = EM_ASM_INT(return navigator.onLine ? 1 : 0;);
    return online ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void DeviceReachability::Install() { Application::SetReachabilityProvider(&DeviceReachability::Probe); }
