// The socket of one request being served, so a fault can reset it or notice that the client has
// given up. cpp-httplib hands its handlers no socket: the server below serves each connection on
// one worker thread and names the socket to the handlers that run there.
#pragma once

#include <httplib.h>

class Connection {
public:
    // The connection the request came on; an unfound one (a request not served by a
    // ConnectionServer on this thread) does nothing.
    static Connection Of(const httplib::Request& req);

    bool Found() const { return _fd >= 0; }
    // The client closed or reset its end (it timed out, or went away).
    bool PeerGone() const;
    // Sends a TCP reset now, without an answer; the server's own later writes then fail.
    void Reset() const;

private:
    explicit Connection(int fd) : _fd(fd) {}
    int _fd = -1;
};

// A cpp-httplib server that serves one request per connection (its keep-alive count must be 1)
// and lets Connection::Of find the connection of the request being handled. It reads and
// writes with the server's time-outs, as cpp-httplib's own connections do.
class ConnectionServer : public httplib::Server {
private:
    bool process_and_close_socket(socket_t sock) override;
};
