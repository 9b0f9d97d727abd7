// gm-server's endpoints: the GM wire protocol (form-encoded POSTs answered with a JSON envelope
// carrying "ServerReturnCode"), the optional debug read-out and the fault switches.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gm_server/config.h"
#include "gm_server/store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

// Result codes in the envelope. 0 is the only success.
enum class ReturnCode : int {
    Ok = 0,
    BadRequest = 1,  // a field is missing or malformed
    UnknownGame = 2,
    WrongSecret = 3,
    UnknownPlayer = 4,  // the player id does not belong to the game
    ServerError = 5,
};

// The decoded form body; for repeated names the first value counts.
using FormFields = std::map<std::string, std::string>;
FormFields ParseForm(const std::string& body);

// The fault switches of a POST /debug/faults body; throws std::runtime_error naming the field.
FaultConfig ReadFaultsBody(const std::string& body);

// Compares in time that depends only on the lengths, not on where the texts differ (sodium_memcmp).
bool ConstantTimeEquals(const std::string& a, const std::string& b);

class Connection;

class GmService {
public:
    struct Answer {
        int status = 200;
        nlohmann::ordered_json body;
    };

    GmService(ServerConfig config, Store& store, bool debugApi);

    // The answer to a form body posted to a protocol endpoint ("/initialize"), fault switches
    // left out: what a route serves, without a socket. An unknown path is answered 404.
    Answer Respond(const std::string& path, const std::string& body);

    // Sets the server's limits (body cap, time-outs, keep-alive, no port sharing) and routes.
    void Register(httplib::Server& server);
    // Ends pending fault delays early (the server is stopping).
    void Stop() { _stopping = true; }

private:
    struct Caller {
        const GameConfig* game = nullptr;
        int64_t playerId = 0;
    };
    using Handler = Answer (GmService::*)(const FormFields&, const Caller&);
    struct Endpoint {
        const char* path;
        Handler handler;
        bool needsPlayer;  // the request names a player of the game
    };
    static const std::vector<Endpoint>& Endpoints();

    ServerConfig _config;
    Store& _store;
    bool _debugApi;
    mutable std::mutex _mutex;  // guards the store and the fault state
    std::atomic<bool> _stopping{false};

    void ApplyLimits(httplib::Server& server) const;
    void AdmitOrigins(httplib::Server& server) const;
    void Route(httplib::Server& server, const Endpoint& endpoint);
    // `body` is read by the route itself, so maxRequestBytes is the one cap on a form.
    void Serve(const Endpoint& endpoint, const std::string& body, const httplib::Request& req,
               httplib::Response& res);
    Answer Handle(const Endpoint& endpoint, const std::string& body);

    // Checks game, secret and (when asked) the player; an answer when the request is refused.
    std::optional<Answer> Authenticate(const FormFields& form, bool needsPlayer, Caller& caller);
    // The fault to play for this request, if any, consuming one use of it.
    std::optional<FaultConfig> TakeFault(const std::string& path);
    // Returns once the hang fault is switched off, the client has gone or the server stops.
    void HoldWhileHanging(const std::string& path, const Connection& connection) const;
    void Sleep(int milliseconds) const;
    int64_t NowMs() const;

    Answer Initialize(const FormFields& form, const Caller& caller);
    Answer Performance(const FormFields& form, const Caller& caller);
    Answer UpdatePlayerProgress(const FormFields& form, const Caller& caller);
    Answer Payment(const FormFields& form, const Caller& caller);
    Answer UpdatePushAttributes(const FormFields& form, const Caller& caller);
    Answer UpdateAbTestAttributes(const FormFields& form, const Caller& caller);
    Answer UpdateAdvertiserId(const FormFields& form, const Caller& caller);
    Answer UpdateSession(const FormFields& form, const Caller& caller);
    Answer UpdateSessionData(const FormFields& form, const Caller& caller);
    Answer UpdateSessionDataSuccess(const FormFields& form, const Caller& caller);
};
