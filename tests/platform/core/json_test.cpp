// The JSON reader's number, string, structure and failure rules, and the record serializer's
// key order, defaults and clean failure.
#include "platform/core/json.h"
#include "platform/core/json_serializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Failures show the value as JSON text rather than as bytes.
void PrintTo(const JsonValue& value, std::ostream* os) {
    *os << WriteJson(value) << " (kind " << static_cast<int>(value.Kind()) << ")";
}

namespace {

// Entries go in through Set one at a time, in the order they are listed. JsonDict keeps that
// order, as DictKeepsKeyOrderAndAnswersLookups checks, so an expected dict is written with its
// keys in the order of the JSON text.
JsonDict Dict(std::initializer_list<std::pair<const char*, JsonValue>> entries) {
    JsonDict dict;
    for (const auto& [key, value] : entries) dict.Set(key, value);
    return dict;
}

// One text and the value it must read as. The name becomes the suffix of the generated gtest name,
// so it must be unique in the list and hold only letters, digits and underscores. The text is a
// std::string and not a char pointer, so its length does not depend on a terminator.
struct ReaderCase {
    const char* name;
    std::string text;
    JsonValue expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ReaderCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.text; }

class JsonReaderReads : public testing::TestWithParam<ReaderCase> {};

// The ASSERT comes first because the lines after it dereference the optional.
TEST_P(JsonReaderReads, TextAsTheExpectedValueAndKind) {
    const ReaderCase& c = GetParam();
    auto value = ReadJson(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    // The kind is compared on its own so that "5" read as 5.0 fails here whatever operator== says
    // about an integer and a double of equal value.
    EXPECT_EQ(value->Kind(), c.expected.Kind()) << c.text;
    EXPECT_EQ(*value, c.expected) << c.text;
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// A number without point or exponent stays an integer as long as it fits int64:
// 9223372036854775807 does, and one more becomes a double. The surrogate pair d83d/de00 combines
// as 0x10000 + (0x3d << 10) + 0x200 = 0x1F600, which is the four UTF-8 bytes F0 9F 98 80.
// EscapedNulKept passes the length 3 because a string built from the bare literal would end at the
// NUL. In the duplicate-key case "a" takes the later value 3 but keeps its place before "b".
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReaderReads,
    testing::Values(
        ReaderCase{"IntegerWithoutPoint", "5", JsonValue(int64_t{5})},
        ReaderCase{"NegativeInteger", "-42", JsonValue(int64_t{-42})},
        ReaderCase{"PointMakesDouble", "5.0", JsonValue(5.0)},
        ReaderCase{"NegativeZeroIsInteger", "-0", JsonValue(int64_t{0})},
        ReaderCase{"NegativeZeroWithPoint", "-0.0", JsonValue(-0.0)},
        ReaderCase{"ExponentMakesDouble", "1e3", JsonValue(1000.0)},
        ReaderCase{"NegativeExponent", "25E-2", JsonValue(0.25)},
        ReaderCase{"Int64MaxExact", "9223372036854775807", JsonValue(kMax)},
        ReaderCase{"Int64MinExact", "-9223372036854775808", JsonValue(kMin)},
        ReaderCase{"JustAboveInt64MaxIsDouble", "9223372036854775808", JsonValue(9223372036854775808.0)},
        ReaderCase{"JustBelowInt64MinIsDouble", "-9223372036854775809", JsonValue(-9223372036854775809.0)},
        ReaderCase{"HugeIntegerIsDouble", "123456789012345678901234567890", JsonValue(1.2345678901234568e29)},
        ReaderCase{"Escapes", R"("a\"b\\c\/d\n\t\r\b\f")", JsonValue("a\"b\\c/d\n\t\r\b\f")},
        ReaderCase{"UnicodeEscape", R"("caf\u00e9")", JsonValue("caf\xC3\xA9")},
        ReaderCase{"SurrogatePair", R"("\ud83d\ude00")", JsonValue("\xF0\x9F\x98\x80")},
        ReaderCase{"RawUtf8", "\"\xE6\x97\xA5\xE6\x9C\xAC\"", JsonValue("\xE6\x97\xA5\xE6\x9C\xAC")},
        ReaderCase{"EscapedNulKept", R"("a\u0000b")", JsonValue(std::string("a\0b", 3))},
        ReaderCase{"NullIsAbsent", "null", JsonValue()}, ReaderCase{"True", " true ", JsonValue(true)},
        ReaderCase{"False", "\n\tfalse", JsonValue(false)},
        ReaderCase{"EmptyList", "[]", JsonValue(JsonList{})},
        ReaderCase{"EmptyDict", "{}", JsonValue(JsonDict{})},
        ReaderCase{"MixedList", R"([1, 2.5, "x", null, [true]])",
                   JsonValue(JsonList{int64_t{1}, 2.5, "x", JsonValue(), JsonList{true}})},
        ReaderCase{
            "NestedDict", R"({"b": 1, "a": {"c": [], "d": null}})",
            JsonValue(Dict({{"b", int64_t{1}}, {"a", Dict({{"c", JsonList{}}, {"d", JsonValue()}})}}))},
        ReaderCase{"DuplicateKeyLastWinsInFirstPlace", R"({"a": 1, "b": 2, "a": 3})",
                   JsonValue(Dict({{"a", int64_t{3}}, {"b", int64_t{2}}}))}),
    [](const auto& param) { return std::string(param.param.name); });

// These cases carry no name generator, so gtest numbers them by position and a new text is best
// added at the end if the numbers of the others are to stay.
class JsonReaderRejects : public testing::TestWithParam<std::string> {};

TEST_P(JsonReaderRejects, TextThatIsNotOneJsonValue) {
    std::string error;
    // Refusal has two halves: no value comes back, and the caller's error string is filled. An
    // empty reason fails the test just as a wrongly accepted text does.
    EXPECT_FALSE(ReadJson(GetParam(), &error).has_value()) << GetParam();
    EXPECT_FALSE(error.empty());
}

// A valid start does not save a text: "5 5" and "[1] [2]" are refused for what follows the first
// value. 1e400 has correct JSON syntax but lies beyond the largest double, about 1.8e308, and is
// refused rather than read as infinity. The byte FF cannot occur in UTF-8, and a raw tab inside a
// string has to be written as an escape.
INSTANTIATE_TEST_SUITE_P(Garbage, JsonReaderRejects,
                         testing::Values("", "   ", "{", "[", "<html><body>502</body></html>", "[1,]", "nul",
                                         "{\"a\":1,}", "{a:1}", "'a'", "[1,2", "01", "+1", ".5", "1.", "NaN",
                                         "Infinity", "1e400", "\"unterminated", R"("\x")", "\"\xFF\"",
                                         "{\"a\":1} x", "[1] [2]", "5 5", "// note\n1", "\"tab\tinside\""));

// The parser underneath takes a NUL byte for the end of input; what follows must not hide there.
TEST(JsonReader, ANulByteOutsideAStringIsRefusedWithItsPosition) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL; a string made from the plain literal would stop
    // there and the case would test nothing. In "[1,\0 2]" the space also matters, because "\02"
    // would be read as a single octal escape.
    const std::string cases[] = {"123\0"s, "123\0garbage"s, "{\"a\":1}\0{\"b\":2}"s,
                                 "\0"s,    "[1,\0 2]"s,     "\"text\"\0\""s};
    for (const std::string& text : cases) {
        // PrintToString writes the NUL as an escape, so the trace shows the whole text.
        SCOPED_TRACE(testing::PrintToString(text));
        std::string error;
        EXPECT_FALSE(ReadJson(text, &error).has_value());
        // The offset is that of the first NUL, counted in bytes from zero: 3 for "123\0garbage"
        // and 0 for the text that is a lone NUL.
        EXPECT_NE(error.find("NUL byte at offset " + std::to_string(text.find('\0'))), std::string::npos)
            << error;
        // The ordered reader and the record reader are entry points of their own, so each must
        // refuse the text as ReadJson does.
        EXPECT_FALSE(ReadOrderedJson(text).has_value());
        EXPECT_FALSE(FromJson<std::vector<int>>(text).has_value());
    }
    // Escaped, a NUL is an ordinary character of a string.
    auto escaped = ReadJson(R"("a\u0000b")");
    ASSERT_TRUE(escaped.has_value());
    EXPECT_EQ(escaped->AsString(), "a\0b"s);
}

// The limit is inclusive: kJsonMaxDepth nested containers read, one more does not. The depth of
// 100000 makes sure that the reader gives up early, since a parser that recursed once per level
// without a limit could exhaust the stack and end the whole test process.
TEST(JsonReader, DepthUpToTheLimitReadsAndBeyondReadsAsNothing) {
    struct Case {
        int depth;
        bool reads;
    };
    for (Case c : {Case{kJsonMaxDepth, true}, Case{kJsonMaxDepth + 1, false}, Case{100000, false}}) {
        SCOPED_TRACE(c.depth);
        // Depth 2 gives "[[]]" here, and the loop below builds {"k":{"k":1}} for the dicts. The
        // innermost 1 is a plain value and adds no level, so both texts nest exactly c.depth
        // containers.
        std::string lists =
            std::string(static_cast<size_t>(c.depth), '[') + std::string(static_cast<size_t>(c.depth), ']');
        EXPECT_EQ(ReadJson(lists).has_value(), c.reads);
        std::string dicts;
        for (int i = 0; i < c.depth; ++i) dicts += "{\"k\":";
        dicts += "1" + std::string(static_cast<size_t>(c.depth), '}');
        EXPECT_EQ(ReadJson(dicts).has_value(), c.reads);
        EXPECT_EQ(ReadOrderedJson(lists).has_value(), c.reads);
    }
    // Unclosed, as a hostile peer would send it.
    EXPECT_FALSE(ReadJson(std::string(100000, '[')).has_value());
    // The text is wrong in two ways, too deep and never closed, and must end in a plain refusal
    // for both readers.
    EXPECT_FALSE(ReadOrderedJson(std::string(100000, '[')).has_value());
}

TEST(JsonReader, DictKeepsKeyOrderAndAnswersLookups) {
    auto value = ReadJson(R"({"zeta": 1, "alpha": "two", "mid": null})");
    ASSERT_TRUE(value && value->IsDict());
    // The reference points into value, so value has to outlive every use of dict below.
    const JsonDict& dict = *value->TryDict();
    std::vector<std::string> keys;
    for (const auto& [key, item] : dict) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_TRUE(dict.Contains("mid"));
    // Find tells a key that holds null from a key that is absent: "mid" gives a pointer to a null
    // value, "missing" gives nullptr. The subscript operator used on value does not keep this
    // difference, since a miss reads as null there too.
    ASSERT_NE(dict.Find("mid"), nullptr);
    EXPECT_TRUE(dict.Find("mid")->IsNull());
    EXPECT_FALSE(dict.Contains("missing"));
    EXPECT_EQ(dict.Find("missing"), nullptr);
    EXPECT_EQ((*value)["alpha"].AsString(), "two");
}

TEST(JsonValue, AccessorsNeverConvertAcrossKindsExceptIntToDouble) {
    auto value = ReadJson(R"({"i": 7, "d": 2.5, "s": "7", "b": true, "l": [10]})");
    ASSERT_TRUE(value);
    // Going through a const reference makes the lookups below use the const operators, which
    // cannot add a key or an element on a miss.
    const JsonValue& v = *value;
    EXPECT_EQ(v["i"].AsInt(), 7);
    EXPECT_EQ(v["i"].AsDouble(), 7.0);
    // The -1 is the fallback returned on a kind mismatch. A result of 2 would mean the fraction
    // was cut off, and -1 for "s" shows that the string "7" is not parsed as a number.
    EXPECT_EQ(v["d"].AsInt(-1), -1);
    EXPECT_FALSE(v["d"].TryInt());
    EXPECT_EQ(v["s"].AsInt(-1), -1);
    EXPECT_EQ(v["s"].AsString(), "7");
    EXPECT_EQ(v["i"].AsString("none"), "none");
    EXPECT_EQ(v["b"].AsBool(), true);
    // 7 is neither true nor false here: TryBool gives no value for an integer instead of testing
    // it against zero.
    EXPECT_EQ(v["i"].TryBool(), std::nullopt);
    EXPECT_EQ(v["l"][0].AsInt(), 10);
    // Misses anywhere along a path read as null, never as undefined behaviour.
    EXPECT_TRUE(v["l"][1].IsNull());
    EXPECT_TRUE(v["missing"]["deeper"][3].IsNull());
    EXPECT_TRUE(v["i"]["key"].IsNull());
    // The value exists but is a list, so the typed pointer is null; code that uses TryDict has to
    // check it before dereferencing.
    EXPECT_EQ(v["l"].TryDict(), nullptr);
}

// A string at the top is written bare, while one inside a list or dict keeps its quotes, so as
// "is" stays as it stands but the list gives [1,"a"]. Null gives no text at all, and 5.0 gives
// "5". The form therefore loses the kind and is not meant to be read back; WriteJson is the one
// that round-trips.
TEST(JsonValue, ToTextWritesLogForms) {
    struct Case {
        JsonValue value;
        std::string text;
    };
    const Case cases[] = {
        {JsonValue(int64_t{42}), "42"},
        {JsonValue(kMin), "-9223372036854775808"},
        {JsonValue(0.1), "0.1"},
        {JsonValue(5.0), "5"},
        {JsonValue(1e20), "1e+20"},
        {JsonValue(-2.5), "-2.5"},
        {JsonValue(true), "true"},
        {JsonValue(false), "false"},
        {JsonValue("as \"is\""), "as \"is\""},
        {JsonValue(), ""},
        {JsonValue(JsonList{int64_t{1}, "a"}), R"([1,"a"])"},
        {JsonValue(Dict({{"k", 1.5}})), R"({"k":1.5})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.ToText(), c.text);
}

TEST(JsonWriter, WrittenTextReadsBackToTheSameValue) {
    // Each entry is one that a careless writer would lose: kMax has more digits than a double can
    // hold, and 5.0 written as "5" would read back as an integer. The keys are out of alphabetical
    // order so that a sorting step shows up if equality takes order into account.
    JsonValue original(Dict({{"z", kMax},
                             {"whole", 5.0},
                             {"tiny", 1e-300},
                             {"text", "line\n\"quoted\" caf\xC3\xA9"},
                             {"list", JsonList{JsonValue(), false, JsonList{}}},
                             {"a", Dict({{"b", int64_t{-1}}})}}));
    for (bool pretty : {false, true}) {
        auto back = ReadJson(WriteJson(original, pretty));
        ASSERT_TRUE(back) << WriteJson(original, pretty);
        EXPECT_EQ(*back, original);
    }
    // JSON has no spelling for NaN, so it is written as null. That makes NaN a value that does not
    // survive a round trip, which is why it is kept out of the dict above.
    EXPECT_EQ(WriteJson(JsonValue(std::nan(""))), "null");
    EXPECT_EQ(FromOrderedJson(ToOrderedJson(original)), original);
}

// ---- Record serializer -------------------------------------------------------------------------

struct Inner {
    // The defaults are neither zero nor empty, so a test can tell a field that kept its default
    // from one that was cleared. NestedRecordsVectorsAndMapsRead relies on this with {"label":
    // "deep"}, which must give count 1.
    int count = 1;
    std::string label = "none";
    JSON_RECORD(Inner, count, label)
    bool operator==(const Inner&) const = default;
};

// Holds one field of each shape the serializer handles: scalars, a vector of scalars, a nested
// record, a vector of records and a map of records. A field added here must also go into the
// JSON_RECORD list, into Filled and into the expected text of
// WritesFieldNamesAsKeysInDeclarationOrder.
struct Record {
    std::string name = "default";
    int level = 3;
    int64_t playerId = 0;
    float ratio = 0.5f;
    double precise = 0.25;
    bool enabled = true;
    std::vector<int> scores;
    Inner inner;
    std::vector<Inner> items;
    std::map<std::string, Inner> byName;
    JSON_RECORD(Record, name, level, playerId, ratio, precise, enabled, scores, inner, items, byName)
    bool operator==(const Record&) const = default;
};

// A record without a macro in its body, as for a type that cannot be edited. Its conversions come
// from the line after the struct, in the same namespace, where nlohmann's argument-dependent
// lookup can find them.
struct Outside {
    std::string id;
    std::vector<std::string> tags;
    bool operator==(const Outside&) const = default;
};
JSON_RECORD_OUTSIDE(Outside, id, tags)

Record Filled() {
    // Every field is set to something other than its default, so a field that the serializer
    // skipped would come back with its default and fail the comparison. kMax needs all 63 bits,
    // more than the 53 of a double, and 1.0 / 3.0 needs its full run of digits to read back equal.
    Record r;
    r.name = "filled \xE2\x9C\x93";
    r.level = -12;
    r.playerId = kMax;
    r.ratio = 0.1f;
    r.precise = 1.0 / 3.0;
    r.enabled = false;
    r.scores = {3, 1, 2};
    r.inner = {7, "in"};
    r.items = {{1, "a"}, {2, "b"}};
    r.byName = {{"x", {9, "nine"}}};
    return r;
}

TEST(JsonRecord, WritesFieldNamesAsKeysInDeclarationOrder) {
    EXPECT_EQ(ToJson(Record{}),
              R"({"name":"default","level":3,"playerId":0,"ratio":0.5,"precise":0.25,"enabled":true,)"
              R"("scores":[],"inner":{"count":1,"label":"none"},"items":[],"byName":{}})");
    // A float is written as its own shortest decimal, not as the double it widens to.
    Record r;
    r.ratio = 0.1f;
    // The comma in the searched text does the work: 0.1f widens to the double 0.10000000149011612,
    // which also begins with 0.1 but has no comma after it.
    EXPECT_NE(ToJson(r).find(R"("ratio":0.1,)"), std::string::npos) << ToJson(r);
}

TEST(JsonRecord, RoundTripKeepsEveryField) {
    for (bool pretty : {false, true}) {
        auto back = FromJson<Record>(ToJson(Filled(), pretty));
        ASSERT_TRUE(back) << ToJson(Filled(), pretty);
        EXPECT_EQ(*back, Filled());
    }
    // A vector can be the top value as well, with no record around it.
    std::vector<Record> many = {Filled(), Record{}};
    EXPECT_EQ(FromJson<std::vector<Record>>(ToJson(many)), many);
}

TEST(JsonRecord, MissingAndNullKeysKeepWhatTheTargetHolds) {
    // Only level is taken over. The null leaves name at "default", and the unknown key is skipped
    // without an error.
    auto fresh = FromJson<Record>(R"({"level": 9, "name": null, "unknownKey": [1, 2]})");
    ASSERT_TRUE(fresh);
    Record expected;
    expected.level = 9;
    EXPECT_EQ(*fresh, expected);

    Record target = Filled();
    // Keys that are absent leave the filled fields alone, but a list that is present replaces the
    // old one whole. Its elements start from a fresh Inner and not from the old element in that
    // place: {"count": 5} gives {5, "none"}, not {5, "a"}, and {"label": "q"} gives {1, "q"}, not
    // {2, "q"}.
    ASSERT_TRUE(FromJsonOverwrite(R"({"enabled": true, "items": [{"count": 5}, {"label": "q"}]})", target));
    Record overwritten = Filled();
    overwritten.enabled = true;
    overwritten.items = {{5, "none"}, {1, "q"}};
    EXPECT_EQ(target, overwritten);
}

TEST(JsonRecord, NestedRecordsVectorsAndMapsRead) {
    // The integer 2 is accepted for the float ratio, the one widening that is allowed. The map
    // keys come as b, a, but std::map orders them by itself, so their order in the text plays no
    // part.
    auto r = FromJson<Record>(R"({"scores": [4, -5], "inner": {"label": "deep"},
                                  "byName": {"b": {"count": 2}, "a": {}}, "ratio": 2})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->scores, (std::vector<int>{4, -5}));
    EXPECT_EQ(r->inner, (Inner{1, "deep"}));
    EXPECT_EQ(r->byName, (std::map<std::string, Inner>{{"a", {1, "none"}}, {"b", {2, "none"}}}));
    EXPECT_EQ(r->ratio, 2.0f);
}

TEST(JsonRecord, WrongTypeOrBadTextFailsNamingTheKeyAndLeavesTargetUnchanged) {
    struct Case {
        const char* text;
        const char* error;  // a part of the reason
    };
    // 3000000000 is a valid int64 but exceeds the int maximum of 2147483647, so it is refused
    // rather than wrapped. Null is an error inside a list, although it means "keep" under a record
    // key. In the "late failure" case name has already been read correctly when level fails, so
    // the unchanged target shows that nothing is applied until the whole text has been read. Paths
    // are joined with dots and indexes, as in items[1].label.
    const Case cases[] = {
        {R"({"level": "9"})", R"(key "level": expected an integer, got a string)"},
        {R"({"level": 1.5})", R"(key "level": expected an integer, got a number with a fraction)"},
        {R"({"level": 3000000000})", R"(key "level": integer 3000000000 is out of range)"},
        {R"({"enabled": 1})", R"(key "enabled": expected a bool, got an integer)"},
        {R"({"name": 5})", R"(key "name": expected a string, got an integer)"},
        {R"({"ratio": "0.5"})", R"(key "ratio": expected a number, got a string)"},
        {R"({"scores": [1, "x"]})", R"(key "scores[1]": expected an integer)"},
        {R"({"scores": [1, null]})", R"(key "scores[1]": expected an integer, got null)"},
        {R"({"inner": {"count": true}})", R"(key "inner.count": expected an integer, got a bool)"},
        {R"({"inner": []})", R"(key "inner": expected an object, got an array)"},
        {R"({"items": [{}, {"label": 3}]})", R"(key "items[1].label": expected a string)"},
        {R"({"byName": {"a": {"count": "x"}}})", R"(key "byName.a.count": expected an integer)"},
        {R"({"name": "changed", "level": "late failure"})", R"(key "level")"},
        {"[]", "expected an object, got an array"},
        {R"({"level": )", "parse error"},
        {R"({"level": 5} trailing)", "parse error"},
        {"", "parse error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new target for each case, so that one case that did change it could not affect the
        // next.
        Record target = Filled();
        std::string error;
        EXPECT_FALSE(FromJsonOverwrite(c.text, target, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(target, Filled());
        EXPECT_FALSE(FromJson<Record>(c.text).has_value());
    }
}

TEST(JsonRecord, OutsideVariantWorksWithPlainAndOrderedJson) {
    Outside value{"o-1", {"x", "y"}};
    EXPECT_EQ(ToJson(value), R"({"id":"o-1","tags":["x","y"]})");
    EXPECT_EQ(FromJson<Outside>(R"({"tags": ["z"]})"), (Outside{"", {"z"}}));
    // The plain nlohmann::json sorts its keys, so its text would differ from the ToJson form. The
    // test therefore compares the record read back with get and not the text.
    nlohmann::json plain = value;
    EXPECT_EQ(plain.get<Outside>(), value);
    nlohmann::json record = Filled();
    EXPECT_EQ(record.get<Record>(), Filled());
}

}  // namespace
