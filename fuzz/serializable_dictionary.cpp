// The serializable dictionary's stored form ({"m_keys":[...],"m_values":[...]}) on any text, as
// the progress tracker keeps its plays, and the sealed progress batch: a text reads or is refused,
// and what reads writes back to a text that reads to the same content.
#include <string>

#include "fuzz_support.h"
#include "toolkit/gm/player_progress.h"
#include "toolkit/gm/progress_batch.h"
#include "toolkit/utils/serializable_dictionary_json.h"

namespace {

template <typename T>
void RoundTrip(std::string_view text) {
    std::string error;
    std::optional<T> read = FromJson<T>(text, &error);
    if (!read) return;
    const std::string written = ToJson(*read);
    std::optional<T> again = FromJson<T>(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(ToJson(*again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text = fuzz::AsText(data + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            using Plays = SerializableDictionary<std::string, PlayerProgress>;
            RoundTrip<Plays>(text);
            // Keys stay unique and each has its value, however the arrays repeat them.
            if (auto plays = FromJson<Plays>(text)) {
                FUZZ_CHECK(plays->Keys().size() == plays->Count());
                for (const std::string& key : plays->Keys()) FUZZ_CHECK(plays->ContainsKey(key));
            }
            break;
        }
        case 1:
            RoundTrip<SerializableDictionary<int32_t, std::string>>(text);
            break;
        case 2:
            RoundTrip<SerializableDictionary<std::string, std::vector<int64_t>>>(text);
            break;
        default:
            RoundTrip<ProgressBatch>(text);
            break;
    }
    return 0;
}
