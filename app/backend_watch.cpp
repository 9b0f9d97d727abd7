/*
 * Hears of finished HTTP requests for as long as the object lives, keeps those sent to the tracker
 * address and logs only when their outcome differs from the stored state.
 */
#include "app/backend_watch.h"

#include "platform/core/log.h"
#include "platform/net/http.h"
#include "toolkit/gm/kes_gm.h"

BackendWatch::BackendWatch() { Http::RequestFinished.Subscribe(this, &BackendWatch::OnRequestFinished); }

BackendWatch::~BackendWatch() { Http::RequestFinished.Unsubscribe(this, &BackendWatch::OnRequestFinished); }

// Reached means answered with 200; what the answer says is the toolkit's to judge and log.
void BackendWatch::OnRequestFinished(const HttpRequest& request) {
    const std::string tracker = KesGm::KesGmTrackerUrl();
    // The added slash stops a longer address that begins alike from matching: a tracker ending in
    // port 80 does not claim requests to port 8080.
    if (!request.Url().starts_with(tracker + "/")) return;
    const State now = request.ResponseCode() == 200 ? State::Reached : State::Unreachable;
    // The state starts as Unknown, so the first answer is logged whichever way it went.
    if (now == _state) return;
    _state = now;
    if (now == State::Reached) {
        Log::Plain("backend reached (" + tracker + ")");
        return;
    }
    const std::string why =
        request.ResponseCode() != 0 ? "HTTP " + std::to_string(request.ResponseCode()) : request.Error();
    Log::Warning("backend unreachable, playing offline (" + request.Url() + ": " + why + ")");
}
