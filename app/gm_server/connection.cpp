#include "gm_server/connection.h"

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

int Port(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The connected socket whose near end is on `localPort` and far end on `remotePort`.
int FindSocket(int localPort, int remotePort) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        sockaddr_storage near{}, far{};
        socklen_t nearSize = sizeof near, farSize = sizeof far;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&near), &nearSize) != 0) continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&far), &farSize) != 0) continue;
        if (Port(near) == localPort && Port(far) == remotePort) return fd;
    }
    return -1;
}

}  // namespace

Connection Connection::Of(const httplib::Request& req) {
    return Connection(FindSocket(req.local_port, req.remote_port));
}

bool Connection::PeerGone() const {
    if (_fd < 0) return false;
    pollfd p{_fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void Connection::Reset() const {
    if (_fd < 0) return;
    // Linux drops an established connection with a reset when it is "connected" to AF_UNSPEC;
    // the descriptor stays open for cpp-httplib to close.
    linger now{1, 0};
    ::setsockopt(_fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    sockaddr none{};
    none.sa_family = AF_UNSPEC;
    ::connect(_fd, &none, sizeof none);
}
