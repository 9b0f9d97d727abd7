// The JSON reader and the record serializer on any bytes: nothing throws or crashes, the two
// readers agree on what is JSON, and what is read writes back to text that reads the same.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/core/json_serializer.h"

namespace {

struct Item {
    std::string name;
    int32_t count = 0;
    bool operator==(const Item&) const = default;
    JSON_RECORD(Item, name, count)
};

// One field of every kind the serializer reads.
struct Record {
    bool flag = false;
    int32_t small = 0;
    int64_t big = 0;
    uint16_t port = 0;
    float ratio = 0;
    double value = 0;
    std::string text;
    std::optional<int32_t> maybe;
    std::vector<Item> items;
    std::map<std::string, int32_t> counts;
    JSON_RECORD(Record, flag, small, big, port, ratio, value, text, maybe, items, counts)
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    std::string error;
    const std::optional<JsonValue> value = ReadJson(text, &error);
    FUZZ_CHECK(ReadOrderedJson(text).has_value() == value.has_value());
    if (value) {
        // Writing is a fixed point after one pass (a number too large for a double reads as
        // infinity and is written as null, so the first text may differ from the input).
        const std::string written = WriteJson(*value);
        const std::optional<JsonValue> again = ReadJson(written);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(WriteJson(*again) == written);
        FUZZ_CHECK(WriteJson(FromOrderedJson(ToOrderedJson(*value))) == written);
        (void)value->ToText();
        (void)WriteJson(*value, /*pretty=*/true);
    }

    std::string recordError;
    if (std::optional<Record> record = FromJson<Record>(text, &recordError)) {
        const std::string json = ToJson(*record);
        std::optional<Record> back = FromJson<Record>(json);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(ToJson(*back) == json);
    }
    Record over;
    over.text = "kept";
    if (!FromJsonOverwrite(text, over)) FUZZ_CHECK(over.text == "kept");  // a failed read changes nothing
    return 0;
}
