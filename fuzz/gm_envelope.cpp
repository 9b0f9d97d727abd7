// The GM response envelope reader on any answer text: success only for a JSON object whose
// "ServerReturnCode" reads as 0; the object kept for the caller either way; the answer's values
// converted as the client reads them (game settings record, ids, flags) without a fault.
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "toolkit/gm/kes_gm_game_settings.h"
#include "toolkit/gm/kes_gm_helper.h"
#include "toolkit/gm/value_conversion.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    std::optional<JsonDict> result;
    const bool success = KesGmHelper::GetServerResult(text, result);
    const std::optional<JsonValue> read = ReadJson(text);
    FUZZ_CHECK(result.has_value() == (read && read->IsDict()));
    if (success) FUZZ_CHECK(result && result->Contains("ServerReturnCode"));
    if (!result) return 0;

    for (const auto& [key, value] : *result) {
        (void)ValueConversion::Convert<int32_t>(value);
        (void)ValueConversion::Convert<int64_t>(value);
        (void)ValueConversion::Convert<float>(value);
        (void)ValueConversion::Convert<double>(value);
        (void)ValueConversion::Convert<bool>(value);
        (void)ValueConversion::Convert<std::string>(value);
    }
    // The game settings travel as JSON text inside the envelope.
    if (const JsonValue* settings = result->Find("gameSettings")) {
        if (auto received = FromJson<KesGmGameSettings>(settings->ToText())) {
            KesGmGameSettings current;
            current.CopyFrom(*received);
            (void)current.MinClientVersion();
        }
    }
    return 0;
}
