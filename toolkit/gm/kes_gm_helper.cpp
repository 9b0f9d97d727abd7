#include "toolkit/gm/kes_gm_helper.h"

#include <charconv>
#include <cstdint>

#include "platform/core/log.h"
#include "toolkit/utils/kes_log.h"

namespace {

const KesLog& HelperLog() {
    static const KesLog log("KesGmHelper", DebugLevels::Info);
    return log;
}

// A 32-bit integer with optional surrounding blanks and sign, as the server writes codes.
std::optional<int32_t> ParseInt32(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) return std::nullopt;
    text = text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
    if (text.starts_with('+')) text.remove_prefix(1);
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

bool KesGmHelper::GetServerResult(std::string_view response, std::optional<JsonDict>& result) {
    // The reader never fails with an error: text that is not one JSON value reads as nothing and
    // is reported below as a missing code.
    std::optional<JsonValue> value = ReadJson(response);
    result.reset();
    if (value && value->IsDict()) result = *value->TryDict();

    int32_t code = -1;
    const JsonValue* raw = result ? result->Find("ServerReturnCode") : nullptr;
    if (raw) {
        std::optional<int32_t> parsed = ParseInt32(raw->ToText());
        code = parsed.value_or(0);
        if (parsed && code == 0) return true;
    }
    std::string message = "Server Error! ServerReturnCode: " + std::to_string(code);
    if (raw) message += " result[\"ServerReturnCode\"] = " + raw->ToText();
    HelperLog().Error(message, "GetServerResult");
    return false;
}

void KesGmHelper::KeepUnreadable(const KesLog& log, std::string_view key, const std::string& reason,
                                 std::string_view tag) {
    const std::string name(key);
    const std::string aside = Prefs::MoveAside(key, "unreadable");
    const std::string text = "The stored \"" + name + "\" cannot be read (" + reason +
                             "); it was kept aside as \"" + aside + "\" in \"" +
                             Prefs::DatabasePath(Prefs::DataFolder()) + "\" and is taken as empty";
    // Kept-aside data is said even while the toolkit's log is silent: someone will look for it.
    if (log.Passes(DebugLevels::Error))
        log.Error(text, tag);
    else
        Log::Error(text);
}
