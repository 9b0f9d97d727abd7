/*
 * Decides whether the device is online from the kernel's own data, without sending any traffic.
 * Probe first lets two settings force an offline answer, then collects the names of live
 * interfaces and looks for one of them in the IPv4 and IPv6 routing tables. No result is kept
 * between calls, so each Probe sees the state of that moment.
 */
#include "toolkit/utils/device_reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>

#include <set>
#include <sstream>
#include <string>

#include "platform/core/regular_file.h"
#include "platform/core/settings.h"

namespace {

// Interfaces that are up and running, are not loopback and hold an address.
std::set<std::string> LiveInterfaces() {
    std::set<std::string> names;
    ifaddrs* list = nullptr;
    // A failed listing gives the empty set, which Probe reports as no network.
    if (getifaddrs(&list) != 0) return names;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An entry without an address has a null ifa_addr, so this check must come before
        // sa_family is read below.
        if (!i->ifa_addr || !i->ifa_name) continue;
        const unsigned flags = i->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
        // getifaddrs gives one entry per address; the set merges an interface that has several.
        if (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6)
            names.insert(i->ifa_name);
    }
    freeifaddrs(list);
    return names;
}

// A routing table's text; empty when the kernel has none to give.
std::istringstream Table(const char* path) {
    try {
        return std::istringstream(ReadRegularFile(path));
    } catch (const FileReadError&) {
        return std::istringstream();
    }
}

// /proc/net/route: a header line, then "Iface Destination Gateway Flags ..." with hex flags.
bool HasIpv4Route(const std::set<std::string>& interfaces) {
    std::istringstream table = Table("/proc/net/route");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        if (!(fields >> iface >> destination >> gateway >> flags)) continue;
        // Bit 0x1 marks a route that is up: "0003" parses as 3, and 3 & 1 is 1, so the route
        // counts.
        const bool up = std::stoul(flags, nullptr, 16) & 0x1;
        if (up && interfaces.contains(iface)) return true;
    }
    return false;
}

// /proc/net/ipv6_route: ten columns, the interface last.
bool HasIpv6Route(const std::set<std::string>& interfaces) {
    std::istringstream table = Table("/proc/net/ipv6_route");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        // Each word read overwrites iface, so the last column remains; a blank line leaves it
        // empty.
        std::string column, iface;
        while (fields >> column) iface = column;
        if (interfaces.contains(iface)) return true;
    }
    return false;
}

}  // namespace

NetworkReachability DeviceReachability::Probe() {
    if (Settings::GetBool("net.forceOffline", false)) return NetworkReachability::NotReachable;
    if (const std::string flag = Settings::GetString("net.offlineWhileExists", ""); !flag.empty()) {
        struct stat info {};
        if (::stat(flag.c_str(), &info) == 0) return NetworkReachability::NotReachable;
    }
    const std::set<std::string> interfaces = LiveInterfaces();
    if (interfaces.empty()) return NetworkReachability::NotReachable;
    // The IPv6 table is read only when no IPv4 route matched. The answer is the same for every
    // kind of interface.
    if (HasIpv4Route(interfaces) || HasIpv6Route(interfaces))
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    return NetworkReachability::NotReachable;
}

void DeviceReachability::Install() { Application::SetReachabilityProvider(&DeviceReachability::Probe); }
