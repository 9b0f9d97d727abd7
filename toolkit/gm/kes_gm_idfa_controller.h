// Tracking authorization flow. Only the entry the GM controller calls after initialization
// exists so far; it does nothing yet.
#pragma once

#include <functional>

class KesGmIDFAController {
public:
    KesGmIDFAController() = delete;

    static void TryToInitiateAuthorization(bool /*overrideInterval*/, bool /*atStart*/,
                                           const std::function<void()>& /*callback*/ = {}) {}
};
