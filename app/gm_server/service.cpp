// The GM endpoints. Each request is checked (game, secret, player), handled under one lock with
// the store, and answered with the JSON envelope. Secrets and form bodies are never logged.
#include "gm_server/service.h"

#include <httplib.h>
#include <sodium.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "gm_server/connection.h"
#include "gm_server/log.h"
#include "platform/core/json_serializer.h"

namespace {

using ojson = nlohmann::ordered_json;

// A required field that is missing or malformed; answered as a bad request.
struct FieldError {
    // The name the client reads back in "field ... is missing or malformed". Members of a JSON
    // field are given with a dot, as in progress.stepName. Handle catches this and turns it into a
    // 400.
    std::string field;
};

// Gives -1 for a character that is no hex digit, so a caller tests for >= 0 before using the
// value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one name or value of a url-encoded form. A percent sign without two hex digits after it
// is kept as it stands, so "100%" and "%zz" come out unchanged rather than failing the request.
std::string FormDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The index then skips the two digits, and
            // the loop's own step passes the percent sign.
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Null means the field is absent, which callers tell apart from present but empty. The pointer
// leads into the form and is good only while the form lives.
const std::string* Find(const FormFields& form, const std::string& name) {
    auto it = form.find(name);
    return it == form.end() ? nullptr : &it->second;
}

// The whole text must be the number: "12a", " 12", "+12", an empty text and a value beyond 64 bits
// all give nullopt.
std::optional<int64_t> ParseInt(const std::string& text) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// As ParseInt, for decimals. from_chars ignores the locale, so the decimal separator is a point on
// every machine: "1.5" is read, "1,5" is refused.
std::optional<double> ParseDouble(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Absent and malformed end in the same FieldError, so this must run inside Handle's try block, as
// must the other readers that throw it.
int64_t RequireInt(const FormFields& form, const std::string& name) {
    const std::string* text = Find(form, name);
    auto value = text ? ParseInt(*text) : std::nullopt;
    if (!value) throw FieldError{name};
    return *value;
}

// The range is tested on the 64-bit value, before the cast could change it: 2147483648 is refused
// instead of turning negative.
int RequireInt32(const FormFields& form, const std::string& name) {
    int64_t value = RequireInt(form, name);
    if (value < INT32_MIN || value > INT32_MAX) throw FieldError{name};
    return static_cast<int>(value);
}

// Only an absent field gives 0. One that is present must still be a valid number, so "platform="
// with nothing after it is a bad request.
int OptionalInt32(const FormFields& form, const std::string& name) {
    return Find(form, name) ? RequireInt32(form, name) : 0;
}

// Takes exactly "1" or "0"; "true", an empty value and an absent field are all refused.
bool RequireBool(const FormFields& form, const std::string& name) {
    const std::string* text = Find(form, name);
    if (text && *text == "1") return true;
    if (text && *text == "0") return false;
    throw FieldError{name};
}

// An empty value counts as missing here, unlike in OptionalText, where the two look the same and
// neither is an error.
std::string RequireText(const FormFields& form, const std::string& name) {
    const std::string* text = Find(form, name);
    if (!text || text->empty()) throw FieldError{name};
    return *text;
}

std::string OptionalText(const FormFields& form, const std::string& name) {
    const std::string* text = Find(form, name);
    return text ? *text : std::string();
}

// The body every answer of Handle starts from; handlers add their own members to it. The "error"
// member is there only when a text is given.
ojson Envelope(ReturnCode code, const std::string& error = {}) {
    ojson body = {{"ServerReturnCode", static_cast<int>(code)}};
    if (!error.empty()) body["error"] = error;
    return body;
}

void Reply(httplib::Response& res, int status, const ojson& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// JSON inside a request, read with the engine's depth limit: a body nested a million deep would
// otherwise be parsed, and then copied or written by recursion that runs out of stack.
std::optional<ojson> ReadRequestJson(const std::string& text) { return ReadOrderedJson(text); }

// The key is what is looked up, the field is the name reported. The contains test has to come
// first, since [] on a const object requires the key to exist. A number written as 3.0 is a float
// to the parser and is refused.
int64_t JsonInt(const ojson& object, const char* key, const std::string& field) {
    if (!object.contains(key) || !object[key].is_number_integer()) throw FieldError{field};
    return object[key].get<int64_t>();
}

std::string JsonText(const ojson& object, const char* key, const std::string& field) {
    if (!object.contains(key) || !object[key].is_string()) throw FieldError{field};
    return object[key].get<std::string>();
}

// Report keys are "<playerId>_<something>": a player can only file keys of its own, so no
// player's key can take the place of another's.
bool IsOwnKey(const std::string& key, int64_t playerId) {
    // The underscore ends the id: for player 12 the prefix is "12_", which takes "12_1700" but not
    // "123_1700". The key must also be longer than the prefix, so "12_" alone is refused.
    const std::string prefix = std::to_string(playerId) + "_";
    return key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Splits at & and = before decoding, so an encoded %26 or %3D stays part of its name or value.
// "a=1&&b&a=2" gives a = "1" and b = "": the empty pair is skipped and a name without = gets an
// empty value.
FormFields ParseForm(const std::string& body) {
    FormFields form;
    std::string_view rest = body;
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        std::string name = FormDecode(pair.substr(0, eq));
        // Only the first = separates, so "k=x=y" gives k the value "x=y".
        std::string value = eq == std::string_view::npos ? std::string() : FormDecode(pair.substr(eq + 1));
        form.emplace(std::move(name), std::move(value));  // keeps the first of repeated names
    }
    return form;
}

// JSON that holds an unusable field makes ParseFaults throw ConfigError, which the POST
// /debug/faults handler answers with 400.
FaultConfig ReadFaultsBody(const std::string& body) {
    static const ojson nothing;  // text that is no JSON clears the switches
    const std::optional<ojson> block = ReadRequestJson(body);
    return ParseFaults(block ? *block : nothing);
}

// The size test has a second use: sodium_memcmp reads a.size() bytes from both buffers, so they
// must be equally long before it is called.
bool ConstantTimeEquals(const std::string& a, const std::string& b) {
    // The length of a secret is no secret; its bytes are compared in constant time.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The service works on its own copy of the config, so fault switches changed while it runs do not
// reach the caller's.
GmService::GmService(ServerConfig config, Store& store, bool debugApi)
    : _config(std::move(config)), _store(store), _debugApi(debugApi) {}

// Wall-clock milliseconds since the Unix epoch, without serverTimeOffsetMs. Only the serverTime
// that Initialize answers is shifted; the times handed to the store are not.
int64_t GmService::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Waits in slices of 10 ms so that a stop ends a long delay early. The steady clock keeps the
// length right when the system time is changed meanwhile.
void GmService::Sleep(int milliseconds) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!_stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The lock is held only for each look at the switches, not while sleeping; otherwise the POST to
// /debug/faults that ends the hang could not get in. With an unfound connection PeerGone is false,
// so only the switch or a stop ends the hold.
void GmService::HoldWhileHanging(const std::string& path, const Connection& connection) const {
    auto hanging = [&] {
        std::lock_guard lock(_mutex);
        // Looks at hang itself and not at Active(): TakeFault may just have lowered remaining from
        // 1 to 0 for this very request, and Active() would then end the hold at once.
        const FaultConfig& f = _config.faults;
        return f.hang && (f.endpoints.empty() ||
                          std::find(f.endpoints.begin(), f.endpoints.end(), path) != f.endpoints.end());
    };
    // A client that gave up frees its worker, so hung requests cannot take every thread.
    while (!_stopping && hanging() && !connection.PeerGone())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Decides, under the lock, whether this request is faulted, and uses up one of the counted ones.
// The caller gets a copy, so it can delay or answer without the lock while the switches change.
std::optional<FaultConfig> GmService::TakeFault(const std::string& path) {
    std::lock_guard lock(_mutex);
    FaultConfig& f = _config.faults;
    if (!f.AppliesTo(path)) return std::nullopt;
    // With remaining at 1 this request is still faulted and the count drops to 0, which makes
    // Active() false from then on. -1 is left alone and so does not run out.
    if (f.remaining > 0) --f.remaining;
    return f;
}

// Returns the refusal, or nullopt when the request may go on, with the caller filled in. The order
// matters: the secret belongs to the game found first, and the player is looked up only after the
// secret matched, so a wrong secret does not reveal which players exist. A bad playerId is thrown
// as FieldError, not returned.
std::optional<GmService::Answer> GmService::Authenticate(const FormFields& form, bool needsPlayer,
                                                         Caller& caller) {
    const std::string* gameText = Find(form, "gameId");
    auto gameId = gameText ? ParseInt(*gameText) : std::nullopt;
    if (!gameId) return Answer{400, Envelope(ReturnCode::BadRequest, "field gameId is missing or malformed")};
    caller.game = _config.FindGame(*gameId);
    if (!caller.game) return Answer{403, Envelope(ReturnCode::UnknownGame, "unknown game")};
    const std::string* secret = Find(form, "secretKey");
    if (!secret || !ConstantTimeEquals(*secret, caller.game->secretKey))
        return Answer{403, Envelope(ReturnCode::WrongSecret, "wrong secret key")};
    // Only its presence is checked; the value is not read, and an empty one passes.
    if (!Find(form, "clientApiVersion"))
        return Answer{400,
                      Envelope(ReturnCode::BadRequest, "field clientApiVersion is missing or malformed")};
    // Without needsPlayer the caller's playerId is not filled in, so handlers of such endpoints
    // must not rely on it.
    if (!needsPlayer) return std::nullopt;
    caller.playerId = RequireInt(form, "playerId");
    if (!_store.PlayerExists(caller.game->gameId, caller.playerId))
        return Answer{404, Envelope(ReturnCode::UnknownPlayer, "unknown player")};
    return std::nullopt;
}

// The table both Route and Respond work from; the last column is needsPlayer. /initialize cannot
// need a player because it is what creates one. The list is static, so references to its entries
// stay good for the whole run, which the routes depend on.
const std::vector<GmService::Endpoint>& GmService::Endpoints() {
    static const std::vector<Endpoint> endpoints = {
        {"/initialize", &GmService::Initialize, false},
        {"/performance", &GmService::Performance, false},
        {"/updatePlayerProgress", &GmService::UpdatePlayerProgress, true},
        {"/payment", &GmService::Payment, true},
        {"/updatePlayerPushAttributes", &GmService::UpdatePushAttributes, true},
        {"/updatePlayerAbTestAttributes", &GmService::UpdateAbTestAttributes, true},
        {"/updatePlayerAdvertiserId", &GmService::UpdateAdvertiserId, true},
        {"/updateSession", &GmService::UpdateSession, true},
        {"/updateSessionData", &GmService::UpdateSessionData, true},
        {"/updateSessionDataSuccess", &GmService::UpdateSessionDataSuccess, false},
    };
    return endpoints;
}

// The route keeps a reference to the endpoint and not a copy, so the endpoint has to outlive the
// server's routes, as the static table's entries do.
void GmService::Route(httplib::Server& server, const Endpoint& endpoint) {
    // The body is read here rather than by cpp-httplib, whose own cap on form bodies (8 KiB)
    // would refuse a progress batch of a hundred levels before maxRequestBytes is reached.
    auto route = [this, &endpoint](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
        // ParseForm understands url-encoded text only, so a multipart body is turned away before
        // any of it is read.
        if (req.is_multipart_form_data()) {
            Reply(res, 415, Envelope(ReturnCode::BadRequest, "the body must be a url-encoded form"));
            return;
        }
        std::string body;
        const size_t cap = _config.maxRequestBytes;
        const bool read = reader([&](const char* data, size_t length) {
            // Tested before appending, so the body held in memory does not grow past the cap. A
            // body of exactly cap bytes is accepted. Returning false stops the reader, which then
            // reports failure.
            if (body.size() + length > cap) return false;
            body.append(data, length);
            return true;
        });
        if (!read) {
            Reply(res, 413,
                  Envelope(ReturnCode::BadRequest, fmt::format("the body is larger than {} bytes", cap)));
            return;
        }
        Serve(endpoint, body, req, res);
    };
    // Served at the root and under "/tracker", the path of the tracker base address.
    for (const std::string& prefix : {std::string(), std::string("/tracker")})
        server.Post(prefix + endpoint.path, route);
}

// Faults come first, so one that produces its own answer or a reset returns before Handle and
// nothing is stored. When several are set, the order below decides: delay, hang or reset,
// oversized, status, non-JSON, return code. A fault with only a delay falls through to Handle and
// is stored and answered as usual, just late.
void GmService::Serve(const Endpoint& endpoint, const std::string& body, const httplib::Request& req,
                      httplib::Response& res) {
    if (auto fault = TakeFault(endpoint.path)) {
        if (fault->delayMs > 0) Sleep(fault->delayMs);
        if (fault->hang || fault->reset) {
            const Connection connection = Connection::Of(req);
            // A hang ends in a reset however the hold ended, be it by the switch, a stop or the
            // client leaving.
            if (fault->hang) HoldWhileHanging(endpoint.path, connection);
            connection.Reset();
            ServerLog(LogType::Log, fmt::format("POST {} -> connection reset ({})", req.path,
                                                fault->hang ? "hang fault" : "reset fault"));
            return;
        }
        if (fault->oversizedBytes > 0) {
            // The two parts take 33 and 2 bytes. For 1000 bytes the padding is 1000 - 35 = 965;
            // for 10 the maximum raises the size to 35 and the padding is 0. Without it the
            // unsigned subtraction would wrap round to a huge length.
            const std::string head = R"({"ServerReturnCode":0,"padding":")", tail = R"("})";
            const size_t pad =
                std::max<size_t>(static_cast<size_t>(fault->oversizedBytes), head.size() + tail.size()) -
                head.size() - tail.size();
            res.set_content(head + std::string(pad, 'x') + tail, "application/json");
            return;
        }
        if (fault->httpStatus != 0) {
            res.status = fault->httpStatus;
            res.set_content("gm-server: injected failure", "text/plain");
            return;
        }
        if (fault->nonJson) {
            res.set_content("<html><body>gm-server: injected non-JSON answer</body></html>", "text/html");
            return;
        }
        // The HTTP status is not set here, so the configured code travels in an ordinary HTTP
        // success.
        if (fault->returnCode) {
            res.set_content(ojson{{"ServerReturnCode", *fault->returnCode}}.dump(), "application/json");
            return;
        }
    }
    // Handle takes the lock itself, so it must not be held here. The log line below is written
    // after the lock is released.
    Answer answer = Handle(endpoint, body);
    res.status = answer.status;
    res.set_content(answer.body.dump(), "application/json");
    ServerLog(LogType::Log, fmt::format("POST {} -> {} (code {})", req.path, answer.status,
                                        answer.body.value("ServerReturnCode", -1)));
}

// Gives the answer an endpoint would, without HTTP: no faults, no origin check, no size cap. The
// path must match the table exactly, so the "/tracker" prefix is not understood here.
GmService::Answer GmService::Respond(const std::string& path, const std::string& body) {
    for (const Endpoint& endpoint : Endpoints())
        if (path == endpoint.path) return Handle(endpoint, body);
    return {404, Envelope(ReturnCode::BadRequest, "no such endpoint")};
}

// The form is parsed before the lock is taken, as that needs no shared state. The lock then covers
// both the player check and the handler, so no other request can change the store between them.
// Handlers run with it held and do not take it themselves.
GmService::Answer GmService::Handle(const Endpoint& endpoint, const std::string& body) {
    FormFields form = ParseForm(body);
    std::lock_guard lock(_mutex);
    // FieldError is not derived from std::exception, so it needs a catch of its own; without one
    // it would escape this function.
    try {
        Caller caller;
        if (auto refused = Authenticate(form, endpoint.needsPlayer, caller)) return std::move(*refused);
        return (this->*endpoint.handler)(form, caller);
    } catch (const FieldError& e) {
        return {400,
                Envelope(ReturnCode::BadRequest, fmt::format("field {} is missing or malformed", e.field))};
    } catch (const std::exception& e) {
        // The reason goes to the log only; the client learns no more than "internal error".
        ServerLog(LogType::Error, fmt::format("{} failed: {}", endpoint.path, e.what()));
        return {500, Envelope(ReturnCode::ServerError, "internal error")};
    }
}

void GmService::ApplyLimits(httplib::Server& server) const {
    // Covers the bodies cpp-httplib reads itself, such as that of POST /debug/faults. Route counts
    // against the same number for the protocol endpoints.
    server.set_payload_max_length(_config.maxRequestBytes);
    // One request per connection: clients report every few seconds at most, and an idle
    // kept-alive connection would hold up a stop for seconds.
    server.set_keep_alive_max_count(1);
    // In seconds. ConnectionServer also uses it as the longest wait for a new connection's first
    // byte.
    server.set_keep_alive_timeout(1);
    // Each connection holds a worker while it is read or written; a client that sends or takes
    // nothing for this long is dropped, so a slow client costs its own connection only.
    server.set_read_timeout(_config.readTimeoutMs / 1000, (_config.readTimeoutMs % 1000) * 1000);
    // cpp-httplib takes seconds and microseconds separately: 2500 ms becomes 2 and 500000.
    // ConnectionStream gets them joined into milliseconds again.
    server.set_write_timeout(_config.writeTimeoutMs / 1000, (_config.writeTimeoutMs % 1000) * 1000);
    // Address reuse only, so a restart binds at once. cpp-httplib also sets SO_REUSEPORT, which
    // lets a second server listen on the same port and take half the clients to its database.
    server.set_socket_options([](socket_t sock) {
        // This callback replaces cpp-httplib's default one, so only what is set here applies.
        // ListenProblem in main.cpp sets the same option on its probe socket; change both
        // together, or the probe may fail for another reason than the server did.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

// Browsers: a page of an allowed origin gets the CORS answers it needs (the preflight, and its
// origin named back on every answer). A request naming any other origin is refused before its
// body is read: the browser would hide the answer from such a page, but a form post would still
// arrive, and a page elsewhere could report in a player's name. Programs send no Origin.
void GmService::AdmitOrigins(httplib::Server& server) const {
    using Handling = httplib::Server::HandlerResponse;
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_header("Origin")) return Handling::Unhandled;
        const std::string origin = req.get_header_value("Origin");
        const std::vector<std::string>& allowed = _config.allowedOrigins;
        if (std::find(allowed.begin(), allowed.end(), origin) == allowed.end()) {
            ServerLog(LogType::Warning, fmt::format("{} {} from the origin {} -> 403 (not in allowedOrigins)",
                                                    req.method, req.path, origin));
            res.status = 403;
            res.set_content("gm-server: the origin " + origin + " is not allowed", "text/plain");
            return Handling::Handled;
        }
        // The header can name a single origin, so the request's own is sent back instead of the
        // list. It is set before routing, so refusals such as a 400 carry it too and the page can
        // read them.
        res.set_header("Access-Control-Allow-Origin", origin);
        // The answer differs by origin, so a cache must not hand one origin's answer to another.
        res.set_header("Vary", "Origin");
        // Other methods go on to their route with the headers already set. A preflight is answered
        // right here, because no route is registered for OPTIONS.
        if (req.method != "OPTIONS") return Handling::Unhandled;
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "POST, GET");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        // The browser may reuse this preflight answer for 600 seconds, ten minutes.
        res.set_header("Access-Control-Max-Age", "600");
        return Handling::Handled;
    });
}

// Call this before binding: the socket options apply when the listening socket is made. The
// handlers capture this object, so the service must live until the server has stopped handling
// requests.
void GmService::Register(httplib::Server& server) {
    ApplyLimits(server);
    AdmitOrigins(server);
    for (const Endpoint& endpoint : Endpoints()) Route(server, endpoint);
    // With the debug API off its paths are not registered at all, so they are answered like any
    // unknown path.
    if (!_debugApi) return;

    server.Get("/debug/reports", [this](const httplib::Request& req, httplib::Response& res) {
        std::string table = req.get_param_value("table");
        // The same lock Handle holds, so the rows are read between two requests and do not show
        // one half done.
        std::lock_guard lock(_mutex);
        auto rows = _store.Rows(table);
        if (!rows) {
            res.status = 400;
            res.set_content(ojson{{"error", "unknown table"}, {"tables", Store::TableNames()}}.dump(),
                            "application/json");
            return;
        }
        res.set_content(ojson{{"table", table}, {"rows", std::move(*rows)}}.dump(), "application/json");
    });
    server.Get("/debug/faults", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(_mutex);
        res.set_content(FaultsToJson(_config.faults).dump(), "application/json");
    });
    server.Post("/debug/faults", [this](const httplib::Request& req, httplib::Response& res) {
        try {
            // Parsed before the lock and before the assignment, so a body that is refused leaves
            // the present faults as they were.
            FaultConfig faults = ReadFaultsBody(req.body);
            std::lock_guard lock(_mutex);
            // Replaces the whole set and does not merge: a switch the body leaves out goes back to
            // what ParseFaults gives for it. Requests held by a hang look at this every 10 ms and
            // let go once it no longer applies to them.
            _config.faults = std::move(faults);
            res.set_content(FaultsToJson(_config.faults).dump(), "application/json");
        } catch (const std::runtime_error& e) {
            res.status = 400;
            res.set_content(ojson{{"error", e.what()}}.dump(), "application/json");
        }
    });
}

// ---- protocol endpoints -----------------------------------------------------------------

GmService::Answer GmService::Initialize(const FormFields& form, const Caller& caller) {
    const GameConfig& game = *caller.game;
    DeviceFacts facts;
    // The only device fact that must be given; the others may be absent. All are read before the
    // transaction, so a malformed one is refused with nothing stored.
    facts.deviceId = RequireText(form, "deviceId");
    facts.platform = OptionalInt32(form, "platform");
    facts.environment = OptionalInt32(form, "environment");
    facts.userAge = OptionalInt32(form, "userAge");
    facts.lang = OptionalText(form, "lang");
    facts.deviceModel = OptionalText(form, "deviceModel");
    facts.deviceOs = OptionalText(form, "deviceOs");
    if (const std::string* v = Find(form, "clientVersion")) {
        auto version = ParseDouble(*v);
        if (!version) throw FieldError{"clientVersion"};
        facts.clientVersion = *version;
    }
    facts.advertiserId = OptionalText(form, "advertiserId");
    facts.refSource = OptionalText(form, "refSource");
    facts.adjustId = OptionalText(form, "adjustId");

    // Taken once, so the time stored with the player and the one answered agree, apart from the
    // configured offset.
    int64_t now = NowMs();
    PlayerRow player;
    // The player and the test group go into one transaction, so a new player is not stored without
    // the group it is told.
    _store.Transaction([&] {
        player = _store.UpsertPlayer(game.gameId, facts, now);
        // An abTestId of 0 means no test yet. A player who has one keeps it, even when the config
        // later names another test first.
        if (player.abTestId == 0 && !game.abTests.empty()) {
            // Spread players over the groups of the first test, stably by player id.
            const AbTestConfig& test = game.abTests.front();
            player.abTestId = test.abTestId;
            // With 2 groups, players 1, 2, 3 and 4 get groups 1, 2, 1 and 2. The group follows
            // from the id alone, so the same id gives the same result. The number of groups must
            // be at least 1, as it is the divisor.
            player.abTestGroup = 1 + static_cast<int>((player.playerId - 1) % test.groups);
            _store.AssignAbTest(game.gameId, player.playerId, player.abTestId, player.abTestGroup);
        }
    });

    // A copy, since the config is shared by all requests. A minClientVersion inside gameSettings
    // is overwritten by the game's own field.
    ojson settings = game.gameSettings;
    settings["minClientVersion"] = game.minClientVersion;
    ojson body = Envelope(ReturnCode::Ok);
    body["playerId"] = player.playerId;
    if (player.abTestId != 0) {
        body["abTestId"] = player.abTestId;
        body["abTestGroup"] = player.abTestGroup;
    }
    // The settings become a string holding JSON, not a nested object, so a client parses twice:
    // the envelope first, then this text.
    body["gameSettings"] = settings.dump();  // the client reads the record from text
    if (game.remoteSettings) body["settings"] = game.remoteSettings->dump();
    body["serverTime"] = now + _config.serverTimeOffsetMs;
    if (game.qualitySetting) body["qualitySetting"] = *game.qualitySetting;
    return {200, std::move(body)};
}

GmService::Answer GmService::Performance(const FormFields& form, const Caller& caller) {
    // The fields are read while the arguments are built, so a bad one throws before the store is
    // called. C++ leaves the order of arguments open, so with several bad fields it is not fixed
    // which one the answer names.
    _store.AddPerformance(caller.game->gameId, OptionalText(form, "deviceModel"),
                          OptionalText(form, "deviceOs"), RequireInt32(form, "qualitySetting"),
                          RequireInt32(form, "initialFps"), RequireInt32(form, "finalFps"), NowMs());
    return {200, Envelope(ReturnCode::Ok)};
}

GmService::Answer GmService::UpdatePlayerProgress(const FormFields& form, const Caller& caller) {
    const std::optional<ojson> read = ReadRequestJson(RequireText(form, "progress"));
    if (!read || !read->is_array()) throw FieldError{"progress"};
    const ojson& list = *read;
    // Every record is checked before the first is stored, so one bad record refuses the whole
    // batch, and the transaction below can read the members without further tests. An empty list
    // is accepted.
    for (const auto& record : list) {
        if (!record.is_object()) throw FieldError{"progress"};
        // The results are dropped; these four calls are made for the FieldError they throw.
        JsonText(record, "stepName", "progress.stepName");
        JsonInt(record, "stepCount", "progress.stepCount");
        JsonInt(record, "stepDuration", "progress.stepDuration");
        JsonInt(record, "status", "progress.status");
    }
    // A batch with a key is stored once per key: one sent again after its answer was lost is
    // accepted and not stored twice. A batch without one (older clients) is stored as it came.
    std::optional<std::string> key;
    if (const std::string* text = Find(form, "progressKey")) {
        if (!IsOwnKey(*text, caller.playerId)) throw FieldError{"progressKey"};
        key = *text;
    }
    bool isNew = true;
    int64_t now = NowMs();
    _store.Transaction([&] {
        // The key is stored in the same transaction as the records. Stored separately, a failure
        // between the two could leave a key without its records, and the resent batch would then
        // be taken for a duplicate and lost.
        if (key)
            isNew = _store.AddProgressBatch(caller.game->gameId, caller.playerId, *key,
                                            static_cast<int64_t>(list.size()), now);
        // Leaves the lambda only; the handler goes on and answers success with duplicate set.
        if (!isNew) return;
        for (const auto& r : list)
            _store.AddProgress(caller.game->gameId, caller.playerId, r["stepName"].get<std::string>(),
                               r["stepCount"].get<int64_t>(), r["stepDuration"].get<int64_t>(),
                               r["status"].get<int64_t>(), now);
    });
    ojson body = Envelope(ReturnCode::Ok);
    // A new batch of 3 answers stored 3 and duplicate false; the same batch sent again answers
    // stored 0 and duplicate true.
    body["stored"] = isNew ? list.size() : 0;
    body["duplicate"] = !isNew;
    return {200, std::move(body)};
}

GmService::Answer GmService::Payment(const FormFields& form, const Caller& caller) {
    bool isSubscription = RequireBool(form, "isSubscription");
    std::string receipt = RequireText(form, "receipt");
    std::optional<double> price;
    // An absent price stays empty and is not turned into 0; one that is present must be a number.
    // Currency is kept as sent, even when empty.
    if (const std::string* text = Find(form, "price")) {
        price = ParseDouble(*text);
        if (!price) throw FieldError{"price"};
    }
    std::optional<std::string> currency;
    if (const std::string* text = Find(form, "currency")) currency = *text;
    bool userInitiated = RequireBool(form, "userInitiated");
    bool isNew = _store.AddPayment(caller.game->gameId, caller.playerId, isSubscription, receipt, price,
                                   currency, userInitiated, NowMs());
    ojson body = Envelope(ReturnCode::Ok);
    body["duplicate"] = !isNew;  // a resent receipt is accepted again but stored once
    return {200, std::move(body)};
}

GmService::Answer GmService::UpdatePushAttributes(const FormFields& form, const Caller& caller) {
    _store.SetPushToken(caller.game->gameId, caller.playerId, RequireText(form, "pushToken"), NowMs());
    return {200, Envelope(ReturnCode::Ok)};
}

GmService::Answer GmService::UpdateAbTestAttributes(const FormFields& form, const Caller& caller) {
    // Both numbers are read before the transaction starts, so a bad one is refused without opening
    // it.
    int id = RequireInt32(form, "abTestId");
    int group = RequireInt32(form, "abTestGroup");
    _store.Transaction([&] { _store.SetAbTest(caller.game->gameId, caller.playerId, id, group, NowMs()); });
    return {200, Envelope(ReturnCode::Ok)};
}

GmService::Answer GmService::UpdateAdvertiserId(const FormFields& form, const Caller& caller) {
    std::string advertiserId = RequireText(form, "advertiserId");
    _store.Transaction(
        [&] { _store.SetAdvertiserId(caller.game->gameId, caller.playerId, advertiserId, NowMs()); });
    return {200, Envelope(ReturnCode::Ok)};
}

GmService::Answer GmService::UpdateSession(const FormFields& form, const Caller& caller) {
    _store.AddSession(caller.game->gameId, caller.playerId, RequireInt(form, "duration"),
                      RequireInt(form, "rewardedWatched"), RequireInt(form, "interstitialWatched"),
                      RequireInt(form, "bannerWatched"), NowMs());
    return {200, Envelope(ReturnCode::Ok)};
}

GmService::Answer GmService::UpdateSessionData(const FormFields& form, const Caller& caller) {
    // This must stay a named variable: the list below is a reference into it.
    const std::optional<ojson> container = ReadRequestJson(RequireText(form, "sessionData"));
    if (!container || !container->is_object()) throw FieldError{"sessionData"};
    // Stands in when impressionDataList is absent, which is then the same as an empty list and no
    // error. It is static so that the reference to it stays good.
    static const ojson noEntries = ojson::array();
    const auto found = container->find("impressionDataList");
    const ojson& list = found == container->end() ? noEntries : *found;  // a reference: no copy
    if (!list.is_array()) throw FieldError{"sessionData.impressionDataList"};

    // Keys are "<playerId>_<server seconds>".
    std::vector<SessionDataEntry> entries;
    for (const auto& item : list) {
        if (!item.is_object()) throw FieldError{"sessionData.impressionDataList"};
        // Braces evaluate from left to right, so k is checked first, then d, then i. Only i may be
        // absent, but when present it must be text.
        SessionDataEntry e{JsonText(item, "k", "sessionData.k"), JsonInt(item, "d", "sessionData.d"),
                           item.contains("i") ? JsonText(item, "i", "sessionData.i") : std::string()};
        // One key of another player refuses the whole request, and since the transaction comes
        // later, none of its entries are stored.
        if (!IsOwnKey(e.key, caller.playerId)) throw FieldError{"sessionData.k"};
        entries.push_back(std::move(e));
    }
    int stored = 0;
    int64_t now = NowMs();
    _store.Transaction([&] {
        for (const auto& e : entries)
            stored += _store.AddSessionData(caller.game->gameId, caller.playerId, e, now);
    });
    ojson body = Envelope(ReturnCode::Ok);
    body["stored"] = stored;
    // With 5 entries of which 2 were already stored, the answer is stored 3 and duplicates 2.
    body["duplicates"] = static_cast<int>(entries.size()) - stored;
    return {200, std::move(body)};
}

GmService::Answer GmService::UpdateSessionDataSuccess(const FormFields& form, const Caller& caller) {
    std::vector<std::string> keys;
    // A named copy, because the string_view below points into it and would dangle on a temporary.
    const std::string text = RequireText(form, "keys");
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view key = rest.substr(0, comma);
        // Empty parts are skipped: "a,,b," gives a and b. A text of commas alone passes
        // RequireText and gives an empty list.
        if (!key.empty()) keys.emplace_back(key);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    int confirmed = 0;
    // The request names no player, so the keys are confirmed within the game as a whole, and
    // IsOwnKey is not applied to them.
    _store.Transaction([&] { confirmed = _store.ConfirmSessionData(caller.game->gameId, keys, NowMs()); });
    ojson body = Envelope(ReturnCode::Ok);
    body["confirmed"] = confirmed;
    return {200, std::move(body)};
}
