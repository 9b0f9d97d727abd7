// The HTTP client on libcurl's multi interface: one multi handle for the process, polled in the
// engine's input stage, so transfers never block a frame and finish on the main thread.
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <vector>

// Owns the multi handle and, through _active, a share in each running request. A transfer goes
// through Start, is stepped by Perform from Poll or Settle, and leaves through Finish or Abort,
// which take it out of _active, release its curl handles and raise Completed. There is no locking,
// so all calls have to come from one thread.
class HttpClient {
public:
    static HttpClient& Get() {
        static HttpClient client;
        return client;
    }

    void Start(const std::shared_ptr<HttpRequest>& request);
    void Poll();
    int Settle(double wallSeconds, const std::function<bool()>& interrupted);
    void Abort(HttpRequest& request);
    void Wait(int milliseconds) {
        // With no transfers, curl_multi_poll would still sleep for the full time, so an idle
        // client returns at once.
        if (!_active.empty()) curl_multi_poll(_multi, nullptr, 0, milliseconds, nullptr);
    }
    size_t InFlight() const { return _active.size(); }
    void SetSettled(bool on) { _settled = on; }
    double LongestPoll() const { return _longestPoll; }

private:
    HttpClient() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        _multi = curl_multi_init();
    }
    ~HttpClient() {
        // Each easy handle has to leave the multi handle before that is cleaned up. Release does
        // not touch _active, so the loop can walk the map; Completed is not raised for transfers
        // cut off here.
        for (auto& [easy, request] : _active) Release(*request);
        _active.clear();
        curl_multi_cleanup(_multi);
        curl_global_cleanup();
    }

    using Finished = std::pair<CURL*, CURLcode>;

    CURLM* _multi = nullptr;
    std::unordered_map<CURL*, std::shared_ptr<HttpRequest>> _active;
    uint64_t _started = 0;
    // Read by Configure, so a change affects the transfers started after it and not those already
    // running.
    bool _settled = false;
    double _longestPoll = 0;

    void Configure(HttpRequest& request, CURL* easy);
    // Steps the transfers and appends those that ended.
    void Perform(std::vector<Finished>& finished);
    // Finishes them in the order they were started.
    void FinishInOrder(std::vector<Finished> finished);
    void Finish(CURL* easy, CURLcode result);
    void Release(HttpRequest& request);
};

// ---- HttpClient -------------------------------------------------------------------------

void HttpClient::Start(const std::shared_ptr<HttpRequest>& request) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        // A failure here marks the request done without raising Completed, so the caller has to
        // look at the request after Start.
        request->_error = "could not create a transfer";
        request->_done = true;
        return;
    }
    Configure(*request, easy);
    // Numbers begin at 1 and give FinishInOrder its order, since _active is a hash map and keeps
    // none.
    request->_sequence = ++_started;
    request->_easy = easy;
    // The share held here keeps the request alive while curl works. Configure gave curl raw
    // pointers to the request, its body and its error buffer, so it must neither die nor move
    // before Release.
    _active.emplace(easy, request);
    curl_multi_add_handle(_multi, easy);
}

void HttpClient::Configure(HttpRequest& request, CURL* easy) {
    const HttpPostDefinition& def = request._definition;
    curl_easy_setopt(easy, CURLOPT_URL, def.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request._errorBuffer);
    // Keeps curl from using signals for its timeouts, which would affect the whole process and its
    // other threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Chunked transfer encoding, which the definition may ask for below, is part of HTTP/1.1 and
    // does not exist in HTTP/2.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_POST, 1L);

    // Peer and host are always verified; only the trust anchors can be changed.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string caFile = Http::CaFile();  // curl keeps its own copy
    if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());

    // With settling on, curl's own timeout is left off and the bound given to Settle ends slow
    // transfers instead. A timeout of 0 or less sets none either, and curl then has no overall
    // limit.
    if (def.timeoutSeconds > 0 && !_settled)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(def.timeoutSeconds));
    if (def.followRedirects) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        // A sixth redirect fails the transfer with an error, so a redirect loop ends.
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }

    // A body announced as larger than the cap is refused before it is read.
    request._maxResponseBytes = Http::MaxResponseBytes();
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request._maxResponseBytes));
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
            auto& r = *static_cast<HttpRequest*>(user);
            size_t bytes = size * count;
            // Catches answers that did not announce their size. With a cap of 1000 and 900 bytes
            // held, a block of 200 would make 1100, so 0 is returned. Curl reports that only as a
            // write error; _overCap lets Finish name the real cause.
            if (r._text.size() + bytes > r._maxResponseBytes) {
                r._overCap = true;
                return size_t{0};  // fails the transfer
            }
            r._text.append(data, bytes);
            return bytes;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    // A header name with nothing after the colon tells curl to leave out the header it might
    // otherwise add by itself.
    headers = curl_slist_append(headers, def.expectContinue ? "Expect: 100-continue" : "Expect:");
    if (def.chunkedTransfer) {
        headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
        curl_easy_setopt(
            easy, CURLOPT_READFUNCTION, +[](char* out, size_t size, size_t count, void* user) {
                auto& r = *static_cast<HttpRequest*>(user);
                // Hands out the body in pieces. With a body of 20000 bytes and room for 16384, the
                // calls return 16384, then 3616, then 0, and the 0 tells curl that the body has
                // ended.
                size_t n = std::min(size * count, r._body.size() - r._bodySent);
                std::copy_n(r._body.data() + r._bodySent, n, out);
                r._bodySent += n;
                return n;
            });
        curl_easy_setopt(easy, CURLOPT_READDATA, &request);
    } else {
        // Curl keeps this pointer and does not copy the body, so _body must stay unchanged until
        // the transfer is released. The size is given apart, so the body may contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request._body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request._body.size()));
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // Curl does not take ownership of the list; it is kept here so that Release can free it after
    // the easy handle is gone.
    request._headers = headers;
}

void HttpClient::Poll() {
    if (_active.empty()) return;
    const auto start = std::chrono::steady_clock::now();
    // One poll over every socket, then a transfer step only where there is news or a timer is
    // due: stepping 100 idle transfers costs a read attempt each.
    int ready = 0;
    curl_multi_wait(_multi, nullptr, 0, 0, &ready);
    long dueInMs = -1;
    curl_multi_timeout(_multi, &dueInMs);
    std::vector<Finished> finished;
    // A timer value of 0 means curl wants a step now, as it does for a newly added transfer that
    // has no socket to watch yet; -1 means no timer is set.
    if (ready != 0 || dueInMs == 0) Perform(finished);
    // Taken before the completion handlers run, so the figure covers curl's work and not theirs.
    _longestPoll = std::max(_longestPoll,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    FinishInOrder(std::move(finished));
}

void HttpClient::Perform(std::vector<Finished>& finished) {
    int running = 0;
    curl_multi_perform(_multi, &running);
    // Collected first: a completion handler may start or abort other transfers.
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(_multi, &left))
        if (msg->msg == CURLMSG_DONE) finished.emplace_back(msg->easy_handle, msg->data.result);
}

void HttpClient::FinishInOrder(std::vector<Finished> finished) {
    auto sequence = [this](const Finished& f) {
        auto it = _active.find(f.first);
        return it == _active.end() ? 0 : it->second->_sequence;
    };
    std::sort(finished.begin(), finished.end(),
              [&](const Finished& a, const Finished& b) { return sequence(a) < sequence(b); });
    for (auto [easy, result] : finished) Finish(easy, result);
}

int HttpClient::Settle(double wallSeconds, const std::function<bool()>& interrupted) {
    using Wall = std::chrono::steady_clock;
    const auto limit = Wall::now() + std::chrono::duration<double>(wallSeconds);
    // Transfers that completion handlers start are waited for too, within the same bound.
    while (!_active.empty()) {
        std::vector<Finished> finished;
        // Ended transfers stay in _active until they are finished, so equal sizes mean that all
        // have ended. Completions are held back until then, so handlers run in start order and not
        // in the order of the answers.
        while (finished.size() < _active.size() && Wall::now() < limit && !(interrupted && interrupted())) {
            // Returns early on network activity; the 50 ms limit sets how long a call to
            // interrupted can be put off.
            curl_multi_poll(_multi, nullptr, 0, 50, nullptr);
            Perform(finished);
        }
        if (finished.size() == _active.size()) {
            FinishInOrder(std::move(finished));
            continue;
        }
        if (Wall::now() < limit) {  // interrupted: what has ended is finished, the rest runs on
            FinishInOrder(std::move(finished));
            return 0;
        }
        // The bound has passed: every transfer still running ends now, in its place in the order.
        std::vector<CURL*> running;
        for (const auto& [easy, request] : _active)
            if (std::none_of(finished.begin(), finished.end(),
                             [easy = easy](const Finished& f) { return f.first == easy; }))
                running.push_back(easy);
        for (CURL* easy : running) {
            HttpRequest& request = *_active.at(easy);
            // Finish prefers the text in the error buffer to curl's generic one, so this message
            // becomes the request's error.
            std::snprintf(request._errorBuffer, sizeof request._errorBuffer,
                          "timed out: no answer within %g s of waiting", wallSeconds);
            finished.emplace_back(easy, CURLE_OPERATION_TIMEDOUT);
        }
        // With three in flight and two answered when the time runs out, the third joins as timed
        // out, all three finish in start order and 1 is returned. Transfers started by these
        // handlers are left running.
        FinishInOrder(std::move(finished));
        return static_cast<int>(running.size());
    }
    return 0;
}

void HttpClient::Finish(CURL* easy, CURLcode result) {
    auto it = _active.find(easy);
    // A handler that ran earlier in the same batch may have aborted this transfer, which has then
    // already been completed.
    if (it == _active.end()) return;
    std::shared_ptr<HttpRequest> request = std::move(it->second);
    // Taken out before any handler runs, so handlers see it as no longer in flight and may change
    // _active; the local share keeps the request alive until the events are over.
    _active.erase(it);

    if (result == CURLE_OK) {
        // Must be read before Release, which frees the easy handle.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &request->_responseCode);
    } else {
        // A transfer that broke off has no answer, even if a status line had arrived.
        bool overCap = result == CURLE_FILESIZE_EXCEEDED || request->_overCap;
        request->_error =
            overCap ? "response body is larger than " + std::to_string(request->_maxResponseBytes) + " bytes"
            : request->_errorBuffer[0] ? std::string(request->_errorBuffer)
                                       : std::string(curl_easy_strerror(result));
        request->_responseCode = 0;
        request->_text.clear();
    }
    Release(*request);
    request->_done = true;
    request->Completed.Raise(*request);
    if (Http::RequestFinished.HasListeners()) Http::RequestFinished.Raise(*request);
}

void HttpClient::Abort(HttpRequest& request) {
    if (request._done) return;
    auto it = _active.find(static_cast<CURL*>(request._easy));
    // The map may hold the last share, so it is moved here to keep the request alive to the end of
    // the function. Unlike Finish, this raises Completed but not RequestFinished.
    std::shared_ptr<HttpRequest> keep = it != _active.end() ? std::move(it->second) : nullptr;
    if (it != _active.end()) _active.erase(it);
    Release(request);
    request._error = "aborted";
    request._responseCode = 0;
    request._text.clear();
    request._done = true;
    request.Completed.Raise(request);
}

// Removal from the multi handle comes before cleanup, as curl requires. Both pointers are cleared,
// so a second call does nothing; freeing a null list is allowed.
void HttpClient::Release(HttpRequest& request) {
    if (request._easy) {
        curl_multi_remove_handle(_multi, request._easy);
        curl_easy_cleanup(request._easy);
        request._easy = nullptr;
    }
    curl_slist_free_all(static_cast<curl_slist*>(request._headers));
    request._headers = nullptr;
}

// ---- The backend -----------------------------------------------------------------------

void HttpBackend::Start(const std::shared_ptr<HttpRequest>& request) { HttpClient::Get().Start(request); }
void HttpBackend::Abort(HttpRequest& request) { HttpClient::Get().Abort(request); }

// ---- Http -------------------------------------------------------------------------------

void Http::Poll() { HttpClient::Get().Poll(); }
void Http::WaitForActivity(int milliseconds) { HttpClient::Get().Wait(milliseconds); }
size_t Http::InFlight() { return HttpClient::Get().InFlight(); }
int Http::Settle(double wallSeconds, const std::function<bool()>& interrupted) {
    return HttpClient::Get().Settle(wallSeconds, interrupted);
}
void Http::SetSettledBetweenFrames(bool on) { HttpClient::Get().SetSettled(on); }
double Http::LongestPoll() { return HttpClient::Get().LongestPoll(); }
