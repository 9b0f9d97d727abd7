// SerializableDictionary: the m_keys/m_values stored form through the record serializer.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/core/json_serializer.h"
#include "toolkit/utils/serializable_dictionary_json.h"

namespace {

using Counts = SerializableDictionary<std::string, int>;

// The defaulted == lets EXPECT_EQ compare whole values. JSON_RECORD's argument order is also the
// order of the fields in the expected JSON, level before state.
struct Progress {
    int level = 0;
    std::string state;
    JSON_RECORD(Progress, level, state)
    bool operator==(const Progress&) const = default;
};

// Concrete dictionaries of the system derive with fixed arguments and nothing of their own.
class ProgressTable : public SerializableDictionary<std::string, Progress> {};

enum class Slot { Left = 1, Right = 2 };

struct Save {
    std::string name;
    ProgressTable progress;
    JSON_RECORD(Save, name, progress)
};

// Goes through Add, which throws on a key already present, so the pairs must have distinct keys.
// They are added in the order given, which the order checks below rely on.
Counts Make(std::initializer_list<std::pair<std::string, int>> pairs) {
    Counts d;
    for (const auto& [k, v] : pairs) d.Add(k, v);
    return d;
}

}  // namespace

TEST(SerializableDictionary, RoundTripsThroughTheRecordSerializerAsTwoAlignedArrays) {
    // The keys are deliberately unsorted: a container that sorted them would write a, b, c and
    // fail the exact text comparison.
    const Counts d = Make({{"b", 2}, {"a", 1}, {"c", 3}});
    const std::string text = ToJson(d);
    EXPECT_EQ(text, R"({"m_keys":["b","a","c"],"m_values":[2,1,3]})");

    auto back = FromJson<Counts>(text);
    // ASSERT ends the test here when parsing fails, so the dereferences below are never reached on
    // an empty result.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count(), 3u);
    EXPECT_EQ(back->Keys(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(back->At("c"), 3);
    EXPECT_FALSE(back->m_keys);  // consumed after reading
}

TEST(SerializableDictionary, ADerivedDictionaryInsideARecordRoundTrips) {
    Save save;
    save.name = "slot";
    // The index operator creates the missing entry before the assignment fills it.
    save.progress["Level_3"] = {3, "done"};
    save.progress["Level_4"] = {4, "open"};
    const std::string text = ToJson(save);
    EXPECT_EQ(text, R"({"name":"slot","progress":{"m_keys":["Level_3","Level_4"],"m_values":)"
                    R"([{"level":3,"state":"done"},{"level":4,"state":"open"}]}})");
    auto back = FromJson<Save>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->progress.At("Level_4"), (Progress{4, "open"}));

    // An enum key has to survive the trip as well; only the value found under it is checked, not
    // the stored text.
    SerializableDictionary<Slot, int> bySlot;
    bySlot[Slot::Right] = 5;
    auto slots = FromJson<SerializableDictionary<Slot, int>>(ToJson(bySlot));
    ASSERT_TRUE(slots);
    EXPECT_EQ(slots->At(Slot::Right), 5);
}

TEST(SerializableDictionary, ARepeatedStoredKeyKeepsItsLaterValue) {
    // Both arrays have two entries, so they are aligned and get read; the second x replaces 1 with
    // 2 instead of failing as Add would.
    auto d = FromJson<Counts>(R"({"m_keys":["x","x"],"m_values":[1,2]})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Count(), 1u);
    EXPECT_EQ(d->At("x"), 2);
}

TEST(SerializableDictionary, MissingOrMismatchedArraysKeepTheContent) {
    const char* texts[] = {
        R"({"m_keys":["a"],"m_values":[1,2]})",
        R"({"m_keys":["a","b"]})",
        R"({"m_values":[1]})",
        R"({"m_keys":null,"m_values":[1]})",
        R"({})",
    };
    // Each text gets a fresh dictionary. The overwrite still reports success, so unusable arrays
    // count as nothing to load, not as an error.
    for (const char* text : texts) {
        Counts d = Make({{"keep", 7}});
        std::string error;
        EXPECT_TRUE(FromJsonOverwrite(text, d, &error)) << text << ": " << error;
        EXPECT_EQ(d.Count(), 1u) << text;
        EXPECT_EQ(d.At("keep"), 7) << text;
    }
}

TEST(SerializableDictionary, AWronglyTypedStoredKeyIsRefusedNamingIt) {
    Counts d = Make({{"keep", 7}});
    std::string error;
    // The index in the message counts from zero: the number 2 is the second key, hence m_keys[1].
    // The refused read leaves the old entry in place.
    EXPECT_FALSE(FromJsonOverwrite(R"({"m_keys":["a",2],"m_values":[1,2]})", d, &error));
    EXPECT_NE(error.find("m_keys[1]"), std::string::npos) << error;
    EXPECT_EQ(d.At("keep"), 7);
}

TEST(SerializableDictionary, CallbacksWorkOnTheFieldsAsTheEditorUsesThem) {
    Counts d = Make({{"a", 1}, {"b", 2}});
    d.OnBeforeSerialize();
    ASSERT_TRUE(d.m_keys && d.m_values);
    EXPECT_EQ(*d.m_keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*d.m_values, (std::vector<int>{1, 2}));

    // Replaces the arrays by hand between the two callbacks. The rebuilt dictionary holds only z,
    // so a and b are dropped, not merged, and both fields are empty again afterwards.
    d.m_keys = {"z"};
    d.m_values = {26};
    d.OnAfterDeserialize();
    EXPECT_EQ(d.Keys(), std::vector<std::string>{"z"});
    EXPECT_FALSE(d.m_keys || d.m_values);
}

TEST(SerializableDictionary, BehavesAsADictionary) {
    Counts d = Make({{"a", 1}, {"b", 2}, {"c", 3}});
    EXPECT_THROW(d.Add("b", 9), std::invalid_argument);
    EXPECT_THROW((void)d.At("zz"), std::out_of_range);
    EXPECT_TRUE(d.Remove("a"));
    EXPECT_FALSE(d.Remove("a"));
    // Assigning to an existing key keeps its position, while a new key goes to the end: b, c
    // becomes b, c, d with values 20, 3, 4.
    d["b"] = 20;
    d["d"] = 4;
    EXPECT_EQ(d.Keys(), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(d.Values(), (std::vector<int>{20, 3, 4}));
    EXPECT_EQ(d.At("c"), 3);  // positions after a removal still line up
    int value = 0;
    EXPECT_TRUE(d.TryGetValue("d", value));
    EXPECT_EQ(value, 4);
    // The pair forms need key and value to match: c holds 3, so the pair with 4 is neither found
    // nor removed.
    EXPECT_FALSE(d.Contains({"c", 4}));
    EXPECT_FALSE(d.Remove(Counts::Pair{"c", 4}));
    EXPECT_TRUE(d.Remove(Counts::Pair{"c", 3}));
    d.Clear();
    EXPECT_EQ(d.Count(), 0u);
    EXPECT_FALSE(d.ContainsKey("b"));
}
