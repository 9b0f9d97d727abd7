#include "support/http_server.h"

#include <chrono>
#include <stdexcept>

TestHttpServer::TestHttpServer(const std::function<void(httplib::Server&)>& routes)
    : _server(std::make_unique<httplib::Server>()) {
    Start(routes);
}

TestHttpServer::TestHttpServer(const std::function<void(httplib::Server&)>& routes, const TestTlsFiles& tls)
    : _server(std::make_unique<httplib::SSLServer>(tls.certFile.c_str(), tls.keyFile.c_str())), _tls(true) {
    if (!_server->is_valid()) throw std::runtime_error("test TLS server cannot load its certificate");
    Start(routes);
}

void TestHttpServer::Start(const std::function<void(httplib::Server&)>& routes) {
    // Recorded before the answer is written, so a client that has its answer sees the record.
    _server->set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(_mutex);
        _requests.push_back({req.method, req.path, req.body, req.headers});
    });
    // One request per connection: an idle kept-alive connection would hold up the stop.
    _server->set_keep_alive_max_count(1);
    routes(*_server);
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) throw std::runtime_error("test server cannot bind");
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // A stop before the loop runs would be lost, and the join would wait for ever.
    while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer() {
    // Set before the stop so that a handler inside Sleep wakes within about 5 ms and does not hold
    // up the join.
    _stopping = true;
    _server->stop();
    _thread.join();
}

std::string TestHttpServer::Url(const std::string& path, const std::string& host) const {
    return (_tls ? "https://" : "http://") + host + ":" + std::to_string(_port) + path;
}

std::vector<TestHttpServer::Received> TestHttpServer::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

void TestHttpServer::Sleep(int milliseconds) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!_stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

namespace {

// Frames until `done`, `between` letting the network go before each.
bool Pump(Engine& engine, const std::function<bool()>& done, int maxFrames, double frameSeconds,
          void (*between)()) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (done()) return true;
        between();
        engine.Step(frameSeconds);
    }
    return done();
}

}  // namespace

bool PumpUntil(Engine& engine, const std::function<bool()>& done, int maxFrames, double frameSeconds) {
    return Pump(engine, done, maxFrames, frameSeconds, [] { Http::WaitForActivity(5); });
}

bool PumpSettled(Engine& engine, const std::function<bool()>& done, int maxFrames, double frameSeconds) {
    return Pump(engine, done, maxFrames, frameSeconds, [] { Http::Settle(60); });
}

bool PumpUntilDone(Engine& engine, const HttpRequest& request, int maxFrames) {
    return PumpUntil(
        engine, [&] { return request.IsDone(); }, maxFrames);
}
