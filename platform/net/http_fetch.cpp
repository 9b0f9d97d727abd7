// The HTTP client in the browser, on emscripten's fetch API (the page's XMLHttpRequest). The
// browser calls back between frames; the callback only queues the transfer, and the engine's
// input stage finishes it, so completion happens inside a frame as on the desktop. The browser
// verifies TLS and decides the transfer encoding itself, so the chunked and expect-continue
// switches have nothing to change here, and it follows redirects whatever the definition says.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/net/http_client.h"

namespace {

const char* const kHeaders[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};

}  // namespace

class HttpClient {
public:
    static HttpClient& Get() {
        static HttpClient client;
        return client;
    }

    void Start(const std::shared_ptr<HttpRequest>& request);
    void Poll();
    void Abort(HttpRequest& request);
    size_t InFlight() const { return _active.size(); }

private:
    std::unordered_map<emscripten_fetch_t*, std::shared_ptr<HttpRequest>> _active;
    std::vector<emscripten_fetch_t*> _ended;  // called back, finished in the next poll

    static void Ended(emscripten_fetch_t* fetch) { Get()._ended.push_back(fetch); }
    void Finish(emscripten_fetch_t* fetch);
};

// ---- HttpClient -------------------------------------------------------------------------

void HttpClient::Start(const std::shared_ptr<HttpRequest>& request) {
    const HttpPostDefinition& def = request->_definition;
    if (def.url.rfind("http://", 0) != 0 && def.url.rfind("https://", 0) != 0) {
        request->_error = "unsupported protocol in " + def.url;
        request->_done = true;
        return;
    }
    request->_maxResponseBytes = Http::MaxResponseBytes();
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = kHeaders;
    attr.requestData = request->_body.data();
    attr.requestDataSize = request->_body.size();
    attr.timeoutMSecs = static_cast<unsigned>(std::max(0, def.timeoutSeconds)) * 1000u;
    attr.onsuccess = Ended;
    attr.onerror = Ended;
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, def.url.c_str());
    if (!fetch) {
        request->_error = "could not create a transfer";
        request->_done = true;
        return;
    }
    request->_easy = fetch;
    _active.emplace(fetch, request);
}

void HttpClient::Poll() {
    // Collect first: a completion handler may start or abort other transfers.
    std::vector<emscripten_fetch_t*> ended;
    ended.swap(_ended);
    for (emscripten_fetch_t* fetch : ended) Finish(fetch);
}

// The browser reports an answer of any status the same way; status 0 means none arrived (the
// connection failed, the time ran out, or the server's CORS answer did not admit the page).
void HttpClient::Finish(emscripten_fetch_t* fetch) {
    auto it = _active.find(fetch);
    if (it == _active.end()) return;  // aborted meanwhile: already closed
    std::shared_ptr<HttpRequest> request = std::move(it->second);
    _active.erase(it);
    const auto bytes = static_cast<size_t>(fetch->numBytes);
    if (fetch->status == 0) {
        request->_error =
            fetch->statusText[0] ? std::string(fetch->statusText) : "no answer (network or CORS)";
        if (request->_definition.timeoutSeconds > 0 && std::strstr(fetch->statusText, "imeout"))
            request->_error = "timed out after " + std::to_string(request->_definition.timeoutSeconds) + " s";
    } else if (request->_maxResponseBytes > 0 && bytes > request->_maxResponseBytes) {
        request->_error =
            "response body is larger than " + std::to_string(request->_maxResponseBytes) + " bytes";
    } else {
        request->_responseCode = fetch->status;
        request->_text.assign(fetch->data ? fetch->data : "", bytes);
    }
    emscripten_fetch_close(fetch);
    request->_easy = nullptr;
    request->_done = true;
    request->Completed.Raise(*request);
    if (Http::RequestFinished.HasListeners()) Http::RequestFinished.Raise(*request);
}

void HttpClient::Abort(HttpRequest& request) {
    if (request._done) return;
    auto* fetch = static_cast<emscripten_fetch_t*>(request._easy);
    auto it = _active.find(fetch);
    std::shared_ptr<HttpRequest> keep = it != _active.end() ? std::move(it->second) : nullptr;
    if (it != _active.end()) _active.erase(it);
    if (fetch) emscripten_fetch_close(fetch);  // calls back at once, so drop it after
    std::erase(_ended, fetch);
    request._easy = nullptr;
    request._error = "aborted";
    request._responseCode = 0;
    request._text.clear();
    request._done = true;
    request.Completed.Raise(request);
}

// ---- The backend -----------------------------------------------------------------------

void HttpBackend::Start(const std::shared_ptr<HttpRequest>& request) { HttpClient::Get().Start(request); }
void HttpBackend::Abort(HttpRequest& request) { HttpClient::Get().Abort(request); }

// ---- Http -------------------------------------------------------------------------------

void Http::Poll() { HttpClient::Get().Poll(); }
// The browser's event loop runs only between frames: there is nothing to wait on in here.
void Http::WaitForActivity(int) {}
size_t Http::InFlight() { return HttpClient::Get().InFlight(); }
// Nothing here can wait for the network: the answers come between frames, and a browser run
// never settles (its frames follow the page's).
int Http::Settle(double, const std::function<bool()>&) { return 0; }
void Http::SetSettledBetweenFrames(bool) {}
double Http::LongestPoll() { return 0; }
