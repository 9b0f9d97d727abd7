// HTTP POST with a form-encoded body, on libcurl's multi interface on the desktop and on the
// browser's fetch in the browser (http_client.h). Transfers are polled once per frame on the main
// thread; completion (events and waiting routines) happens in the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/routine.h"

// Name=value fields, kept in the order they were added.
class HttpForm {
public:
    HttpForm& Add(std::string name, std::string value);
    HttpForm& Add(std::string name, const char* value) { return Add(std::move(name), std::string(value)); }
    HttpForm& Add(std::string name, int64_t value) { return Add(std::move(name), std::to_string(value)); }
    HttpForm& Add(std::string name, int value) { return Add(std::move(name), std::to_string(value)); }
    HttpForm& Add(std::string name, bool value) {
        return Add(std::move(name), std::string(value ? "1" : "0"));
    }

    const std::vector<std::pair<std::string, std::string>>& Fields() const { return _fields; }
    // "a=1&b=x%20y": names and values percent-encoded (RFC 3986 unreserved characters kept).
    std::string Encode() const;

private:
    std::vector<std::pair<std::string, std::string>> _fields;
};

// Percent-encodes everything but letters, digits and "-._~".
std::string UrlEncode(std::string_view text);

struct HttpPostDefinition {
    std::string url = {};
    HttpForm form = {};
    int timeoutSeconds = 0;        // whole seconds for the whole transfer; 0 = none
    bool chunkedTransfer = false;  // false: the body goes with a Content-Length
    bool expectContinue = false;   // true: ask for "100 Continue" before sending the body
    bool followRedirects = false;
};

// One POST in flight or finished. Yield it from a routine to wait for its end.
class HttpRequest final : public AsyncOperation {
public:
    // Starts the transfer at once. The engine keeps the request alive until it finishes, so a
    // caller that drops it still gets it sent.
    static std::shared_ptr<HttpRequest> Post(HttpPostDefinition definition);

    ~HttpRequest() override;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    bool IsDone() const override { return _done; }
    // The HTTP status of the answer; 0 when none arrived.
    long ResponseCode() const { return _responseCode; }
    const std::string& Text() const { return _text; }
    // Transport failure (connection, time-out, TLS, body cap); empty when the exchange completed,
    // whatever its status.
    const std::string& Error() const { return _error; }
    const std::string& Url() const { return _definition.url; }

    // Ends the transfer now with the error "aborted"; Completed is raised.
    void Abort();

    // Raised once, inside the frame's poll, when the request has finished.
    Event<const HttpRequest&> Completed;

private:
    friend class HttpClient;
    explicit HttpRequest(HttpPostDefinition definition);

    HttpPostDefinition _definition;
    std::string _body;
    size_t _bodySent = 0;
    std::string _text;
    std::string _error;
    long _responseCode = 0;
    bool _done = false;
    bool _overCap = false;
    size_t _maxResponseBytes = 0;
    uint64_t _sequence = 0;  // start order, in which finished transfers are delivered
    void* _easy = nullptr;
    void* _headers = nullptr;
    char _errorBuffer[256] = {};
};

// Settings (platform/core/settings.h), read when a request starts:
//   "http.caFile"            CA bundle that verifies servers; empty = the system bundle. Peer and
//                            host name are always verified.
//   "http.maxResponseBytes"  largest response body taken (default 1 MiB); a larger one fails the
//                            request.
class Http {
public:
    static std::string CaFile();
    static size_t MaxResponseBytes();

    // Advances every transfer and finishes those that ended. The engine calls it once per frame
    // (input stage); programs without an engine may call it themselves.
    static void Poll();
    // For loops with nothing else to do (tests, headless tools): sleeps until a transfer has
    // news or `milliseconds` pass. Never called from inside a frame.
    static void WaitForActivity(int milliseconds);
    static size_t InFlight();

    // Between frames, for runs that repeat exactly: waits until every transfer in flight has
    // ended, then finishes them in the order they were started, so neither the network's speed
    // nor the order of the answers shows in the frames. A transfer still running after
    // `wallSeconds` of wall time fails as timed out; `interrupted`, asked while waiting, ends the
    // wait early with the transfers left running. Returns how many transfers were given up.
    static int Settle(double wallSeconds, const std::function<bool()>& interrupted = {});
    // On: requests carry no time-out of their own, since a program that settles every frame lets
    // no time pass while a request is out; Settle's bound is then the only one. Off (default):
    // each request's time-out counts in wall time.
    static void SetSettledBetweenFrames(bool on);
    // The longest one poll spent in the transfers themselves (not in completion handlers), in
    // seconds: a poll never waits for the network, so this stays far below any network delay.
    static double LongestPoll();

    // Raised for every request that ended with an answer or a transport failure (not an abort),
    // after its own Completed: who watches a server's reachability watches here.
    static inline Event<const HttpRequest&> RequestFinished;
};
