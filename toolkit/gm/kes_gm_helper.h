// Reads the GM response envelope: one JSON object whose "ServerReturnCode" is 0 on success; its
// other keys are the answer's parameters.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/json.h"

class KesGmHelper {
public:
    KesGmHelper() = delete;

    // True when the code reads as the integer 0 (also when sent as the text "0"). `result` gets
    // the object even on failure, so the caller can look at it; nothing when the text is no object.
    static bool GetServerResult(std::string_view response, std::optional<JsonDict>& result);
};
