// Test helpers for network code: a loopback HTTP server run on a background thread that records
// what it received, and a frame pump that waits on the network between frames.
#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/net/http.h"

// Certificate and key (PEM files) for a TLS test server.
struct TestTlsFiles {
    std::string certFile;
    std::string keyFile;
};

class TestHttpServer {
public:
    struct Received {
        std::string method;
        std::string path;
        std::string body;
        httplib::Headers headers;
        bool HasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
        std::string Header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    // `routes` adds the handlers; the server listens on 127.0.0.1 at a free port.
    explicit TestHttpServer(const std::function<void(httplib::Server&)>& routes);
    // The same over TLS: Url() then starts with https.
    TestHttpServer(const std::function<void(httplib::Server&)>& routes, const TestTlsFiles& tls);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const { return _port; }
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;
    // Requests handled so far, in the order their handlers finished.
    std::vector<Received> Requests() const;
    // Sleeps up to `milliseconds`, ending early once the server is stopping (for slow handlers).
    void Sleep(int milliseconds) const;

private:
    std::unique_ptr<httplib::Server> _server;
    bool _tls = false;
    std::thread _thread;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    mutable std::mutex _mutex;
    std::vector<Received> _requests;

    void Start(const std::function<void(httplib::Server&)>& routes);
};

// Frames of `frameSeconds` on the manual clock until `done`, letting the network progress
// between frames; false if `maxFrames` passed first.
bool PumpUntil(Engine& engine, const std::function<bool()>& done, int maxFrames = 2000,
               double frameSeconds = 0.125);
// As PumpUntil, but each frame starts only once the requests sent so far have ended (as the
// headless player's do), so what happens in how many frames does not hang on the network's
// speed: for backends that answer, late or not, but do not hold requests for good.
bool PumpSettled(Engine& engine, const std::function<bool()>& done, int maxFrames = 2000,
                 double frameSeconds = 0.125);
// Pumps until the request finished; false if it did not within `maxFrames`.
bool PumpUntilDone(Engine& engine, const HttpRequest& request, int maxFrames = 2000);
