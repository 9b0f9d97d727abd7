// Reads config/gm-server.json; every problem names the field so a broken deployment is quick to fix.
#include "gm_server/config.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "platform/core/json_serializer.h"
#include "platform/core/regular_file.h"

namespace {

using json = nlohmann::ordered_json;

// 64 << 20 is 67108864 bytes (64 MiB); the error message for oversizedBytes prints this same
// limit.
constexpr int kMaxOversizedBytes = 64 << 20;

// Being noreturn lets ReadText and Read end in a catch block without a value to return.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ConfigError(fmt::format("{}: {}", where, what));
}

// Notes each key of the object that is not among those read.
void NoteUnknownKeys(const json& object, std::initializer_list<std::string_view> known,
                     const std::string& where, std::vector<std::string>* unknownKeys) {
    // A null list means the caller wants no notes. A value that is no object is passed over
    // quietly, since the type checks that stop the load are made by the callers.
    if (!unknownKeys || !object.is_object()) return;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(known.begin(), known.end(), it.key()) == known.end())
            unknownKeys->push_back(fmt::format("{}.{}: unknown key, ignored", where, it.key()));
}

// An integer field takes only an integer that fits: nlohmann's own conversion would cut 2.7 to 2
// and turn a number past the type's range into undefined behaviour.
template <typename T>
T ReadWhole(const json& value, const std::string& where) {
    // A number written with a fraction counts as a float in nlohmann, so even 2.0 is refused here.
    if (!value.is_number_integer()) Fail(where, "must be an integer");
    // nlohmann keeps unsigned and signed integers apart, so each is fetched in its own 64-bit type
    // and compared before any narrowing. For an int field 3000000000 fails here instead of
    // wrapping to a negative number, and -1 fails for a size_t.
    const bool fits = value.is_number_unsigned() ? std::in_range<T>(value.get<uint64_t>())
                                                 : std::in_range<T>(value.get<int64_t>());
    if (!fits)
        Fail(where, fmt::format("must be from {} to {}", std::numeric_limits<T>::min(),
                                std::numeric_limits<T>::max()));
    return value.is_number_unsigned() ? static_cast<T>(value.get<uint64_t>())
                                      : static_cast<T>(value.get<int64_t>());
}

// Gives the fallback for a missing key and for an explicit null alike. The contains test must come
// first, because operator[] on a const object has no defined result for a missing key; it is also
// false for a value that is no object, which therefore yields the fallback too.
template <typename T>
T Read(const json& object, const char* key, T fallback, const std::string& where) {
    if (!object.contains(key) || object[key].is_null()) return fallback;
    // bool counts as an integral type in C++, so it is kept out of this branch; otherwise true and
    // false would be refused as not being integers.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        return ReadWhole<T>(object[key], where + "." + key);
    } else {
        // The library's exception does not say which field was being read, so it is turned into a
        // ConfigError that carries the field's full path.
        try {
            return object[key].get<T>();
        } catch (const json::exception&) {
            Fail(where + "." + key, "has the wrong type");
        }
    }
}

// The file's text, or why it cannot be had.
std::string ReadText(const std::string& path) {
    try {
        return ReadRegularFile(path);
    } catch (const FileReadError& e) {
        Fail(path, "cannot be read: " + e.Reason());
    }
}

json ReadConfigFile(const std::string& path) {
    std::string error;
    std::optional<json> root = ReadOrderedJson(ReadText(path), &error);
    if (!root) {
        // nlohmann's messages start with their exception's name in brackets.
        if (error.starts_with("[json.exception.")) error.erase(0, error.find("] ") + 2);
        Fail(path, "is not valid JSON: " + error);
    }
    if (!root->is_object()) Fail(path, "must hold a JSON object, not " + json_detail::TypeName(*root));
    // *root is not a plain local name, so without the move the whole document would be copied.
    return std::move(*root);
}

// Builds one game from its entry in the list; where is the path so far, ending in for example
// games[0], and each field's name is added to it for messages. The first bad field throws, so no
// half-read game is returned.
GameConfig ParseGame(const json& entry, const std::string& where, std::vector<std::string>* unknownKeys) {
    if (!entry.is_object()) Fail(where, "must be an object");
    NoteUnknownKeys(entry,
                    {"gameId", "secretKey", "minClientVersion", "gameSettings", "remoteSettings", "abTests",
                     "qualitySetting"},
                    where, unknownKeys);
    GameConfig game;
    // The fallback 0 sends a missing id into the same check that refuses zero and negative ones.
    game.gameId = Read<int64_t>(entry, "gameId", 0, where);
    if (game.gameId <= 0) Fail(where + ".gameId", "must be a positive integer");
    game.secretKey = Read<std::string>(entry, "secretKey", "", where);
    if (game.secretKey.empty()) Fail(where + ".secretKey", "is missing");
    game.minClientVersion = Read<double>(entry, "minClientVersion", 0.0, where);
    // Unlike the fields that go through Read, an explicit null is an error here: the key is
    // present but its value is no object. The same holds for remoteSettings and abTests below.
    if (entry.contains("gameSettings")) {
        if (!entry["gameSettings"].is_object()) Fail(where + ".gameSettings", "must be an object");
        game.gameSettings = entry["gameSettings"];
    }
    if (entry.contains("remoteSettings")) {
        if (!entry["remoteSettings"].is_object()) Fail(where + ".remoteSettings", "must be an object");
        game.remoteSettings = entry["remoteSettings"];
    }
    if (entry.contains("abTests")) {
        if (!entry["abTests"].is_array()) Fail(where + ".abTests", "must be a list");
        for (size_t i = 0; i < entry["abTests"].size(); ++i) {
            std::string at = fmt::format("{}.abTests[{}]", where, i);
            const json& t = entry["abTests"][i];
            NoteUnknownKeys(t, {"abTestId", "groups"}, at, unknownKeys);
            // An entry without groups gets 2, while one without abTestId gets 0 and is refused
            // just below. An entry that is no object ends the same way, since both reads then fall
            // back.
            AbTestConfig test{Read<int>(t, "abTestId", 0, at), Read<int>(t, "groups", 2, at)};
            if (test.abTestId <= 0) Fail(at + ".abTestId", "must be a positive integer");
            if (test.groups < 1) Fail(at + ".groups", "must be at least 1");
            game.abTests.push_back(test);
        }
    }
    // Assigned only when a value is given, so a missing or null setting stays distinct from a
    // configured 0.
    if (entry.contains("qualitySetting") && !entry["qualitySetting"].is_null())
        game.qualitySetting = Read<int>(entry, "qualitySetting", 0, where);
    return game;
}

}  // namespace

// An empty endpoint list means every path. Otherwise the path must equal an entry exactly; a
// shared prefix is not enough.
bool FaultConfig::AppliesTo(const std::string& path) const {
    if (!Active()) return false;
    if (endpoints.empty()) return true;
    for (const auto& e : endpoints)
        if (e == path) return true;
    return false;
}

// The result points into games, so it must not be kept across a change to that list. Null means
// the id is not configured.
const GameConfig* ServerConfig::FindGame(int64_t gameId) const {
    for (const auto& g : games)
        if (g.gameId == gameId) return &g;
    return nullptr;
}

// Starts from a fresh FaultConfig, so a key left out of the block gets the fallback given here and
// not a value from an earlier block. A null unknownKeys skips the notes.
FaultConfig ParseFaults(const json& block, const std::string& where, std::vector<std::string>* unknownKeys) {
    if (!block.is_object()) Fail(where, "must be an object");
    NoteUnknownKeys(block,
                    {"delayMs", "hang", "reset", "httpStatus", "nonJson", "returnCode", "oversizedBytes",
                     "remaining", "endpoints"},
                    where, unknownKeys);
    FaultConfig f;
    f.delayMs = Read<int>(block, "delayMs", 0, where);
    f.hang = Read<bool>(block, "hang", false, where);
    f.reset = Read<bool>(block, "reset", false, where);
    f.httpStatus = Read<int>(block, "httpStatus", 0, where);
    // 0 stands for no status and skips the range check; 199 and 600 are both refused.
    if (f.httpStatus != 0 && (f.httpStatus < 200 || f.httpStatus > 599))
        Fail(where + ".httpStatus", "must be 200-599");
    f.nonJson = Read<bool>(block, "nonJson", false, where);
    // Left unset unless given, because 0 is itself a value that can be asked for.
    if (block.contains("returnCode") && !block["returnCode"].is_null())
        f.returnCode = Read<int>(block, "returnCode", 0, where);
    f.oversizedBytes = Read<int>(block, "oversizedBytes", 0, where);
    if (f.oversizedBytes < 0 || f.oversizedBytes > kMaxOversizedBytes)
        Fail(where + ".oversizedBytes", fmt::format("must be 0-{}", kMaxOversizedBytes));
    f.remaining = Read<int>(block, "remaining", -1, where);
    f.endpoints = Read<std::vector<std::string>>(block, "endpoints", {}, where);
    return f;
}

// Writes the same keys ParseFaults reads, so the result can be parsed back. returnCode starts as
// null, which reads back as unset and holds the key's place in the ordered output.
json FaultsToJson(const FaultConfig& f) {
    json out = {{"delayMs", f.delayMs},
                {"hang", f.hang},
                {"reset", f.reset},
                {"httpStatus", f.httpStatus},
                {"nonJson", f.nonJson},
                {"returnCode", nullptr},
                {"oversizedBytes", f.oversizedBytes},
                {"remaining", f.remaining},
                {"endpoints", f.endpoints}};
    if (f.returnCode) out["returnCode"] = *f.returnCode;
    return out;
}

// The first bad value ends the load with a ConfigError, while unknown keys are only gathered in
// the returned config for the caller to report. Most fallbacks are the values a new ServerConfig
// already holds, so those defaults are changed in its definition.
ServerConfig LoadServerConfig(const std::string& path) {
    const json root = ReadConfigFile(path);

    ServerConfig config;
    const std::string where = path;
    NoteUnknownKeys(root,
                    {"host", "port", "database", "maxRequestBytes", "readTimeoutMs", "writeTimeoutMs",
                     "serverTimeOffsetMs", "games", "faults", "allowedOrigins"},
                    where, &config.unknownKeys);
    config.host = Read<std::string>(root, "host", config.host, where);
    config.port = Read<int>(root, "port", config.port, where);
    // Read as an int, so 70000 gets as far as this check and its message gives the port range
    // instead of the int range.
    if (config.port < 0 || config.port > 65535) Fail(where + ".port", "must be from 0 to 65535");
    config.database = Read<std::string>(root, "database", config.database, where);
    config.maxRequestBytes = Read<size_t>(root, "maxRequestBytes", config.maxRequestBytes, where);
    config.readTimeoutMs = Read<int>(root, "readTimeoutMs", config.readTimeoutMs, where);
    if (config.readTimeoutMs <= 0)
        Fail(where + ".readTimeoutMs", "must be a positive number of milliseconds");
    config.writeTimeoutMs = Read<int>(root, "writeTimeoutMs", config.writeTimeoutMs, where);
    if (config.writeTimeoutMs <= 0)
        Fail(where + ".writeTimeoutMs", "must be a positive number of milliseconds");
    config.serverTimeOffsetMs = Read<int64_t>(root, "serverTimeOffsetMs", 0, where);
    // The order matters: contains guards the lookups after it, and the array test comes before the
    // loop that indexes the list.
    if (!root.contains("games") || !root["games"].is_array() || root["games"].empty())
        Fail(where + ".games", "must list at least one game");
    for (size_t i = 0; i < root["games"].size(); ++i) {
        GameConfig game =
            ParseGame(root["games"][i], fmt::format("{}.games[{}]", where, i), &config.unknownKeys);
        // Looked up before the game is added, so it is compared with earlier entries only and the
        // message names the later one: if entries 0 and 2 share an id, games[2] is reported.
        if (config.FindGame(game.gameId))
            Fail(fmt::format("{}.games[{}].gameId", where, i), "is listed twice");
        config.games.push_back(std::move(game));
    }
    // The block may be left out, but a null one is refused by ParseFaults as not being an object.
    if (root.contains("faults"))
        config.faults = ParseFaults(root["faults"], where + ".faults", &config.unknownKeys);
    config.allowedOrigins = Read<std::vector<std::string>>(root, "allowedOrigins", {}, where);
    // Each origin is checked at load, and the message gives the index of the first one that fails.
    for (size_t i = 0; i < config.allowedOrigins.size(); ++i)
        if (std::string problem = OriginProblem(config.allowedOrigins[i]); !problem.empty())
            Fail(fmt::format("{}.allowedOrigins[{}]", where, i), problem);
    return config;
}

// Returns the reason an origin is refused, or an empty string when it is accepted. The text before
// "://" must be exactly http or https in lower case, so "HTTP" and "httpx" both fail.
std::string OriginProblem(const std::string& origin) {
    const size_t scheme = origin.find("://");
    if (scheme == std::string::npos ||
        (origin.compare(0, scheme, "http") != 0 && origin.compare(0, scheme, "https") != 0))
        return "must start with http:// or https://, got \"" + origin + "\"";
    const std::string rest = origin.substr(scheme + 3);
    // Even a lone trailing slash is refused: after the scheme, "host:8080" passes and "host/" does
    // not. The @ keeps out user names and passwords.
    if (rest.empty() || rest.find_first_of("/?#@ ") != std::string::npos)
        return "must be a scheme, a host and an optional port with nothing after, got \"" + origin + "\"";
    return {};
}
