// gm-server's configuration: the games it serves (ids, secrets, settings, A/B tests), where it
// listens and stores, and the fault switches tests use to make it misbehave on purpose.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct AbTestConfig {
    int abTestId = 0;
    int groups = 2;  // players are spread over groups 1..groups
};

struct GameConfig {
    int64_t gameId = 0;
    std::string secretKey;
    double minClientVersion = 0;
    nlohmann::ordered_json gameSettings = nlohmann::ordered_json::object();
    std::optional<nlohmann::ordered_json> remoteSettings;  // absent: the answer has no "settings"
    std::vector<AbTestConfig> abTests;                     // the first one is assigned
    std::optional<int> qualitySetting;
};

// Deliberate misbehaviour. A fault applies to the protocol endpoints (all, or those listed) and
// to the next `remaining` requests (-1: every request). A faulted request stores nothing.
struct FaultConfig {
    int delayMs = 0;
    // Holds the request unanswered while this fault stays switched on (and the client waits),
    // then resets the connection.
    bool hang = false;
    bool reset = false;  // resets the connection (TCP RST) without an answer
    int httpStatus = 0;  // non-zero: answer this status with a plain-text body
    bool nonJson = false;
    std::optional<int> returnCode;
    // Non-zero: a 200 success envelope padded to this many bytes (clients cap what they take).
    int oversizedBytes = 0;
    int remaining = -1;
    std::vector<std::string> endpoints;  // "/initialize" and so on; empty = all

    bool Active() const {
        return remaining != 0 && (delayMs > 0 || hang || reset || httpStatus != 0 || nonJson || returnCode ||
                                  oversizedBytes > 0);
    }
    bool AppliesTo(const std::string& path) const;
};

// A config that cannot be used; the message names the file and the field.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8087;
    std::string database = "gm-server.db";
    size_t maxRequestBytes = 1 << 20;
    // A connection that sends (takes) nothing for this long is dropped.
    int readTimeoutMs = 2000;
    int writeTimeoutMs = 5000;
    int64_t serverTimeOffsetMs = 0;  // added to the server clock, for clients that test skew
    std::vector<GameConfig> games;
    FaultConfig faults;
    // A line per key the file gives that no field is read from (a misspelt key would otherwise
    // be silently unused), naming the file and the key.
    std::vector<std::string> unknownKeys;
    // Origins ("http://127.0.0.1:8080") whose pages may call the server from a browser: a request
    // naming another origin is refused (403) and stores nothing; one naming none (a program) is
    // served.
    std::vector<std::string> allowedOrigins;

    const GameConfig* FindGame(int64_t gameId) const;
};

// Throws ConfigError naming the file and the field when the config is unusable: a file that
// cannot be read with the reason, text that is not JSON with its line and column, a field of the
// wrong type or out of its range.
ServerConfig LoadServerConfig(const std::string& path);
// Why the text is no origin (scheme "http" or "https", a host, an optional port, nothing after);
// empty when it is one.
std::string OriginProblem(const std::string& origin);
// Throws ConfigError; keys it does not know are added to `unknownKeys` when given.
FaultConfig ParseFaults(const nlohmann::ordered_json& block, const std::string& where = "faults",
                        std::vector<std::string>* unknownKeys = nullptr);
nlohmann::ordered_json FaultsToJson(const FaultConfig& faults);
