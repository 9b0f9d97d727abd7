// gm-server: the local stand-in for the GM backend. Serves the GM wire protocol over HTTP on
// loopback, stores every accepted report in SQLite; `--dump` prints what it stored.
#include <httplib.h>

#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "gm_server/config.h"
#include "gm_server/service.h"
#include "gm_server/store.h"

namespace {

struct Options {
    std::string configPath = GM_SERVER_DEFAULT_CONFIG;
    std::string database;  // empty: the config's
    std::string host;      // empty: the config's
    int port = -1;         // -1: the config's; 0: any free port
    bool debugApi = false;
    bool dump = false;
};

void Usage() {
    std::puts(
        "usage: gm-server [--config FILE] [--db FILE] [--host ADDRESS] [--port N] [--debug-api] [--dump]\n"
        "  --port 0     listen on a free port (printed as \"listening on HOST:PORT\")\n"
        "  --debug-api  serve GET /debug/reports?table=NAME and GET/POST /debug/faults\n"
        "  --dump       print every stored table as JSON and exit");
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--config" && (v = value()))
            o.configPath = v;
        else if (arg == "--db" && (v = value()))
            o.database = v;
        else if (arg == "--host" && (v = value()))
            o.host = v;
        else if (arg == "--port" && (v = value()))
            o.port = std::atoi(v);
        else if (arg == "--debug-api")
            o.debugApi = true;
        else if (arg == "--dump")
            o.dump = true;
        else
            return false;
    }
    return o.port >= -1 && o.port <= 65535;
}

// Whether another socket listens on the address (asked after the server's own bind failed).
bool PortInUse(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool inUse = false;
    for (addrinfo* at = found; at && !inUse; at = at->ai_next) {
        int probe = socket(at->ai_family, at->ai_socktype, at->ai_protocol);
        if (probe < 0) continue;
        inUse = bind(probe, at->ai_addr, at->ai_addrlen) != 0 && errno == EADDRINUSE;
        close(probe);
    }
    freeaddrinfo(found);
    return inUse;
}

int Dump(Store& store) {
    nlohmann::ordered_json all;
    for (const auto& table : Store::TableNames()) all[table] = *store.Rows(table);
    std::puts(all.dump(2).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 2;
    }
    try {
        ServerConfig config = LoadServerConfig(options.configPath);
        if (!options.database.empty()) config.database = options.database;
        if (!options.host.empty()) config.host = options.host;
        if (options.port >= 0) config.port = options.port;

        Store store(config.database);
        if (options.dump) return Dump(store);

        // Signals go to one watcher thread, which stops the server cleanly.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        httplib::Server server;
        GmService service(config, store, options.debugApi);
        service.Register(server);

        int port = config.port;
        if (port == 0)
            port = server.bind_to_any_port(config.host);
        else if (!server.bind_to_port(config.host, port))
            port = -1;
        if (port <= 0) {
            std::fprintf(stderr, "gm-server: cannot listen on %s:%d%s\n", config.host.c_str(), config.port,
                         PortInUse(config.host, config.port) ? ": port in use" : "");
            return 1;
        }
        if (config.host != "127.0.0.1" && config.host != "::1" && config.host != "localhost")
            std::fprintf(stderr, "gm-server: warning: listening beyond loopback (%s), without TLS\n",
                         config.host.c_str());

        std::thread([&server, &service, signals] {
            int received = 0;
            sigwait(&signals, &received);
            service.Stop();
            // A stop before the accept loop has started would be lost.
            while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            server.stop();
        }).detach();

        std::printf("listening on %s:%d\n", config.host.c_str(), port);
        std::fflush(stdout);
        server.listen_after_bind();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gm-server: %s\n", e.what());
        return 1;
    }
}
