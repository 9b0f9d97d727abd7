#include "gm_server/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The socket of the connection this worker thread serves, while it serves it.
thread_local int t_serving = -1;

int Port(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

std::string Address(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw =
        address.ss_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr);
    return inet_ntop(address.ss_family, raw, text, sizeof text) ? text : "";
}

int Milliseconds(time_t seconds, time_t microseconds) {
    return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

bool Ready(int fd, short events, int milliseconds) {
    pollfd p{fd, events, 0};
    int n = 0;
    do {
        n = ::poll(&p, 1, milliseconds);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

// One connection's bytes, read through a buffer (cpp-httplib reads a request line a byte at a
// time) and written as they come, each waiting at most the server's time-outs.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int fd, int readTimeoutMs, int writeTimeoutMs)
        : _fd(fd), _readTimeoutMs(readTimeoutMs), _writeTimeoutMs(writeTimeoutMs) {}

    bool is_readable() const override { return _begin < _end || Ready(_fd, POLLIN, _readTimeoutMs); }
    bool is_writable() const override { return Ready(_fd, POLLOUT, _writeTimeoutMs); }

    ssize_t read(char* ptr, size_t size) override {
        if (_begin == _end) {
            if (!is_readable()) return -1;
            ssize_t n = 0;
            do {
                n = ::recv(_fd, _buffer.data(), _buffer.size(), 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            _begin = 0;
            _end = static_cast<size_t>(n);
        }
        const size_t taken = std::min(size, _end - _begin);
        std::memcpy(ptr, _buffer.data() + _begin, taken);
        _begin += taken;
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n = 0;
        do {
            n = ::send(_fd, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Name(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Name(::getsockname, ip, port); }
    socket_t socket() const override { return _fd; }

private:
    int _fd;
    int _readTimeoutMs, _writeTimeoutMs;
    std::array<char, 4096> _buffer{};
    size_t _begin = 0, _end = 0;

    void Name(int (*name)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (name(_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return;
        ip = Address(address);
        port = Port(address);
    }
};

// Names the socket to the handlers of this thread while it is served.
class Serving {
public:
    explicit Serving(int fd) { t_serving = fd; }
    ~Serving() { t_serving = -1; }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;
};

}  // namespace

bool ConnectionServer::process_and_close_socket(socket_t sock) {
    bool served = false;
    // As cpp-httplib's own: the first bytes may take the keep-alive time-out to come, and a
    // stopped server serves nothing more.
    if (svr_sock_ != INVALID_SOCKET &&
        Ready(sock, POLLIN, static_cast<int>(keep_alive_timeout_sec_ * 1000))) {
        ConnectionStream stream(sock, Milliseconds(read_timeout_sec_, read_timeout_usec_),
                                Milliseconds(write_timeout_sec_, write_timeout_usec_));
        const Serving serving(sock);
        bool closed = false;
        served = process_request(stream, /*close_connection=*/true, closed, nullptr);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

Connection Connection::Of(const httplib::Request& req) {
    if (t_serving < 0) return Connection(-1);
    // The request came on this socket: its two ends say so.
    sockaddr_storage near{}, far{};
    socklen_t nearSize = sizeof near, farSize = sizeof far;
    if (::getsockname(t_serving, reinterpret_cast<sockaddr*>(&near), &nearSize) != 0 ||
        ::getpeername(t_serving, reinterpret_cast<sockaddr*>(&far), &farSize) != 0 ||
        Port(near) != req.local_port || Port(far) != req.remote_port)
        return Connection(-1);
    return Connection(t_serving);
}

bool Connection::PeerGone() const {
    if (_fd < 0) return false;
    pollfd p{_fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void Connection::Reset() const {
    if (_fd < 0) return;
    // Linux drops an established connection with a reset when it is "connected" to AF_UNSPEC;
    // the descriptor stays open for the server to close.
    linger now{1, 0};
    ::setsockopt(_fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    sockaddr none{};
    none.sa_family = AF_UNSPEC;
    ::connect(_fd, &none, sizeof none);
}
