// Reads the GM response envelope: one JSON object whose "ServerReturnCode" is 0 on success; its
// other keys are the answer's parameters. Also reads the records the GM client keeps stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/json_serializer.h"
#include "platform/storage/prefs.h"
#include "toolkit/utils/kes_log.h"

class KesGmHelper {
public:
    KesGmHelper() = delete;

    // True when the code reads as the integer 0 (also when sent as the text "0"). `result` gets
    // the object even on failure, so the caller can look at it; nothing when the text is no object.
    static bool GetServerResult(std::string_view response, std::optional<JsonDict>& result);

    // A record kept as JSON text in the preference store: nothing when the key is absent. Text
    // that does not read is not taken as empty for the next write to destroy: it is logged as an
    // error and kept aside (Prefs::MoveAside, "unreadable"), and nothing is returned.
    template <typename T>
    static std::optional<T> ReadStoredRecord(const KesLog& log, std::string_view key,
                                             std::string_view tag = {});
    // Logs a stored text that does not read as an error naming `reason`, and keeps it aside.
    static void KeepUnreadable(const KesLog& log, std::string_view key, const std::string& reason,
                               std::string_view tag);
};

template <typename T>
std::optional<T> KesGmHelper::ReadStoredRecord(const KesLog& log, std::string_view key,
                                               std::string_view tag) {
    if (!Prefs::HasKey(key)) return std::nullopt;
    std::string reason;
    if (std::optional<T> record = FromJson<T>(Prefs::GetString(key), &reason)) return record;
    KeepUnreadable(log, key, reason, tag);
    return std::nullopt;
}
