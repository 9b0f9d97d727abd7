// The GM backend's reachability as the player sees it: one log line each time it changes, from
// the answers (or failures) of the requests sent to it, so a wrong or dead address is plain at
// the default log level while the toolkit retries.
#pragma once

#include <string>

class HttpRequest;

class BackendWatch {
public:
    BackendWatch();
    ~BackendWatch();
    BackendWatch(const BackendWatch&) = delete;
    BackendWatch& operator=(const BackendWatch&) = delete;

private:
    enum class State { Unknown, Reached, Unreachable };
    State _state = State::Unknown;

    void OnRequestFinished(const HttpRequest& request);
};
