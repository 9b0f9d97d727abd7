// Reporter of payments, push tokens, A/B attributes and advertiser ids to the GM backend.
// Only its place in the client exists so far: KesGm makes it first of the three sub-objects.
#pragma once

class KesGmReporting {
public:
    KesGmReporting() = default;
};
