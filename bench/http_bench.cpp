// Cost of the per-frame HTTP poll: idle, and with 100 requests in flight at a loopback server
// that holds every answer back, so the poll finds sockets but no completed transfers.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "alloc_counter.h"
#include "platform/core/engine.h"
#include "platform/net/http.h"

namespace {

// Times Http::Poll() on its own, with no engine step around it, while the requests it tracks stay
// unanswered. The benchmark posts its requests to a local server whose handlers wait on a shared
// release flag, polls until the traffic settles, then counts time and allocations over the timed
// polls. The flag is raised only when the server is destroyed, after the requests have been
// aborted.
class HoldingServer {
public:
    HoldingServer() {
        // A held request keeps its pool thread until release, so 128 threads leave room for the
        // largest run's 100 requests.
        _server.new_task_queue = [] { return new httplib::ThreadPool(128); };
        _server.Post("/hold", [this](const httplib::Request&, httplib::Response& res) {
            while (!_release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            res.set_content("{}", "application/json");
        });
        // Binding before the thread starts fixes the port early, so Url() is valid once the
        // constructor returns.
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HoldingServer() {
        // Must come first: handlers still looping would keep the pool from shutting down, and the
        // join below would hang.
        _release = true;
        _server.stop();
        _thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/hold"; }

private:
    httplib::Server _server;
    std::thread _thread;
    std::atomic<bool> _release{false};
    int _port = 0;
};

void BM_PollWithRequestsInFlight(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    HoldingServer server;
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < n; ++i) {
        HttpForm form;
        form.Add("clientApiVersion", "1.2").Add("gameId", 1).Add("deviceId", "bench-" + std::to_string(i));
        requests.push_back(HttpRequest::Post({.url = server.Url(), .form = std::move(form)}));
    }
    // Let every transfer connect and send before measuring the steady state.
    for (int i = 0; i < 50; ++i) {
        Http::Poll();
        Http::WaitForActivity(5);
    }
    const uint64_t before = alloc_counter::Count();
    int64_t polls = 0;
    for (auto _ : state) {
        Http::Poll();
        ++polls;
    }
    // Read before the aborts, so it shows how many requests were still pending after the timed
    // polls.
    state.counters["in_flight"] = static_cast<double>(Http::InFlight());
    state.counters["allocs_per_poll"] = static_cast<double>(alloc_counter::Count() - before) /
                                        static_cast<double>(std::max<int64_t>(polls, 1));
    for (auto& r : requests) r->Abort();
}
BENCHMARK(BM_PollWithRequestsInFlight)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
