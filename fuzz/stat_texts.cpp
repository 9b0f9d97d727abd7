// The stored texts of list, dictionary and model stats on any text (the first byte picks the
// stat's type): a text is taken or refused with the stat left as it was, and what is taken writes
// back to a text that a fresh stat reads to the same content. A default text that is not the
// stat's form is an invalid_argument, nothing else.
#include <memory>
#include <stdexcept>
#include <string>

#include "data/stats/dict_stat.h"
#include "data/stats/list_stat.h"
#include "data/stats/object_stat.h"
#include "fuzz_support.h"

namespace fuzz_stats {

struct Profile : IObservableModel {
    std::string name = "anon";
    int32_t wins = 0;
    std::vector<std::string> tags;
    JSON_RECORD(Profile, name, wins, tags)
};

}  // namespace fuzz_stats

using fuzz_stats::Profile;

namespace {

template <typename Stat>
std::string ContentOf(Stat& stat) {
    if constexpr (requires { stat.List(); })
        return stat.List().ToJson();
    else if constexpr (requires { stat.Dictionary(); })
        return stat.Dictionary().ToJson();
    else
        return ToJson(stat.ObjectModel());
}

template <typename Stat>
void Check(const std::string& text) {
    Stat stat("");  // empty text: an empty list, dictionary or default model
    const std::string before = ContentOf(stat), beforeText = stat.Current();
    if (stat.Reconstruct(text)) {
        const std::string content = ContentOf(stat);
        Stat fresh("");
        FUZZ_CHECK(fresh.Reconstruct(content));
        FUZZ_CHECK(ContentOf(fresh) == content);
        FUZZ_CHECK(stat.Current() == text);
    } else {
        FUZZ_CHECK(ContentOf(stat) == before);
        FUZZ_CHECK(stat.Current() == beforeText);
    }
    try {
        Stat fromDefault(text);
        (void)ContentOf(fromDefault);
    } catch (const std::invalid_argument&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(fuzz::AsText(data + 1, size - 1));
    switch (data[0] % 7) {
        case 0:
            Check<ListStat<int32_t>>(text);
            break;
        case 1:
            Check<ListStat<std::string>>(text);
            break;
        case 2:
            Check<ListStat<double>>(text);
            break;
        case 3:
            Check<ListStat<std::shared_ptr<Profile>>>(text);
            break;
        case 4:
            Check<DictStat<std::string, int32_t>>(text);
            break;
        case 5:
            Check<DictStat<int32_t, std::shared_ptr<Profile>>>(text);
            break;
        default:
            Check<ObjectStat<Profile>>(text);
            break;
    }
    return 0;
}
