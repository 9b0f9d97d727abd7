// The socket of one request being served, found by its two addresses (cpp-httplib hands its
// handlers none), so a fault can reset it or notice that the client has given up.
#pragma once

namespace httplib {
struct Request;
}

class Connection {
public:
    // An unfound connection (no socket of this process has the request's two ends) does nothing.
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
