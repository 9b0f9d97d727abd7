// The HTTP client's backend, one per target, chosen by the build: http_curl.cpp (libcurl's multi
// interface) or http_fetch.cpp (the browser's fetch). http.cpp makes the requests and hands them
// over; the backend finishes them in Http::Poll.
#pragma once

#include <memory>

#include "platform/net/http.h"

namespace HttpBackend {

// Starts the transfer; one that cannot start is done at once, with its error.
void Start(const std::shared_ptr<HttpRequest>& request);
void Abort(HttpRequest& request);

}  // namespace HttpBackend
