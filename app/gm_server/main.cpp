// ragdoll-blast-gm-server: the local stand-in for the GM backend. Serves the GM wire protocol over HTTP on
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
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "gm_server/config.h"
#include "gm_server/connection.h"
#include "gm_server/log.h"
#include "gm_server/service.h"
#include "gm_server/store.h"
#include "platform/core/program_paths.h"
#include "platform/core/regular_file.h"

namespace {

struct Options {
    std::string configPath;  // empty: the shipped one
    std::string database;    // empty: the config's
    std::string host;        // empty: the config's
    int port = -1;           // -1: the config's; 0: any free port
    bool debugApi = false;
    bool dump = false;
    std::vector<std::string> allowOrigins;  // added to the config's
};

void AddOptions(CLI::App& app, Options& o) {
    app.add_option("--config", o.configPath,
                   WithDefault("the server's config: games, secrets, settings, A/B tests, faults",
                               "../share/ragdoll-blast/config/gm-server.json from bin/"))
        ->type_name("FILE");
    app.add_option("--db", o.database, WithDefault("the SQLite database of the reports", "the config's"))
        ->type_name("FILE");
    app.add_option("--host", o.host, WithDefault("the address to listen on", "the config's, 127.0.0.1"))
        ->type_name("ADDRESS");
    app.add_option("--port", o.port,
                   WithDefault("the port, 0 to 65535; 0 takes a free one (printed: listening on HOST:PORT)",
                               "the config's, 8765"))
        ->type_name("N")
        ->check(WholeNumber(0, 65535));
    app.add_flag("--debug-api", o.debugApi,
                 WithDefault("serve GET /debug/reports?table=NAME and GET/POST /debug/faults", "off"));
    app.add_flag("--dump", o.dump, WithDefault("print every stored table as JSON and exit", "off"));
    app.add_option("--allow-origin", o.allowOrigins,
                   WithDefault("a page origin (http://HOST:PORT) that may call from a browser; repeatable",
                               "the config's allowedOrigins"))
        ->type_name("ORIGIN")
        ->check(CLI::Validator([](std::string& text) { return OriginProblem(text); }, "", ""));
}

// Why the address cannot be listened on, asked after the server's own bind failed (cpp-httplib
// keeps the reason to itself): the system's words for a bind on the same address.
std::string ListenProblem(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); error != 0)
        return gai_strerror(error);
    std::string problem = "unknown error";
    for (addrinfo* at = found; at; at = at->ai_next) {
        const int probe = socket(at->ai_family, at->ai_socktype, at->ai_protocol);
        if (probe < 0) {
            problem = std::strerror(errno);
            continue;
        }
        const int yes = 1;
        setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);  // as the server's own socket
        const bool bound = bind(probe, at->ai_addr, at->ai_addrlen) == 0;
        if (!bound) problem = std::strerror(errno);
        close(probe);
        if (!bound) break;
    }
    freeaddrinfo(found);
    return problem;
}

int Dump(Store& store) {
    nlohmann::ordered_json all;
    // The result is dereferenced unchecked because the names come from the store's own list; a
    // name from outside needs the check that /debug/reports makes.
    for (const auto& table : Store::TableNames()) all[table] = *store.Rows(table);
    std::puts(all.dump(2).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app(GAME_PROGRAM_NAME ": the local stand-in for the GM backend.", GAME_PROGRAM_NAME);
    SetUpCommandLine(app, GAME_PROGRAM_NAME " " GAME_VERSION);
    AddOptions(app, options);
    if (auto exit = ParseCommandLine(app, argc, argv)) return *exit;
    if (options.configPath.empty()) {
        options.configPath = ProgramConfigFile("gm-server.json").string();
    } else if (std::error_code error; !std::filesystem::is_regular_file(options.configPath, error)) {
        std::fprintf(
            stderr, GAME_PROGRAM_NAME ": --config: %s: %s\n", options.configPath.c_str(),
            error ? error.message().c_str() : NotARegularFile(KindOfFile(options.configPath)).c_str());
        return kUsageExitCode;
    }
    try {
        ServerConfig config = LoadServerConfig(options.configPath);
        for (const std::string& unknown : config.unknownKeys) ServerLog(LogType::Warning, unknown);
        if (!options.database.empty()) config.database = options.database;
        if (!options.host.empty()) config.host = options.host;
        if (options.port >= 0) config.port = options.port;
        config.allowedOrigins.insert(config.allowedOrigins.end(), options.allowOrigins.begin(),
                                     options.allowOrigins.end());

        // A dump reads what a server stored; a path with nothing there is a mistake, not a new
        // database.
        if (std::error_code error; options.dump && !std::filesystem::exists(config.database, error)) {
            ServerLog(LogType::Error, "--dump: no database at " + config.database);
            return 1;
        }
        Store store(config.database);
        if (options.dump) return Dump(store);

        // Signals go to one watcher thread, which stops the server cleanly.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        // A write to a client that reset its connection fails with EPIPE instead of ending us.
        std::signal(SIGPIPE, SIG_IGN);

        ConnectionServer server;  // names each connection's socket to its handlers
        GmService service(config, store, options.debugApi);
        service.Register(server);

        int port = config.port;
        if (port == 0)
            port = server.bind_to_any_port(config.host);
        else if (!server.bind_to_port(config.host, port))
            port = -1;
        if (port <= 0) {
            ServerLog(LogType::Error, "cannot listen on " + config.host + ":" + std::to_string(config.port) +
                                          ": " + ListenProblem(config.host, config.port));
            return 1;
        }
        if (config.host != "127.0.0.1" && config.host != "::1" && config.host != "localhost")
            ServerLog(LogType::Warning, "listening beyond loopback (" + config.host + "), without TLS");

        std::thread([&server, &service, signals] {
            int received = 0;
            sigwait(&signals, &received);
            service.Stop();
            // A stop before the accept loop has started would be lost.
            while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            server.stop();
        }).detach();

        ServerLog(LogType::Log, "config from " + options.configPath + ", reports in " + config.database);
        std::printf("listening on %s:%d\n", config.host.c_str(), port);
        std::fflush(stdout);
        server.listen_after_bind();
        return 0;
    } catch (const ConfigError& e) {
        ServerLog(LogType::Error, e.what());
        return kUsageExitCode;
    } catch (const std::exception& e) {
        ServerLog(LogType::Error, e.what());
        return 1;
    }
}
