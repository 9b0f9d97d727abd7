// The stat classes on their own: type checks, clamping, the float change rule, the JSON-backed
// stats and their containers, and the bounds lookups of the in-memory store.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

// Asking a stat for another type throws before anything is read, but g++ 12 at -O3 inlines the
// read on the path past the throw and reports it as writing outside the asked-for value.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
#include "data/stats/bool_stat.h"
#include "data/stats/date_stat.h"
#include "data/stats/dict_stat.h"
#include "data/stats/list_stat.h"
#include "data/stats/object_stat.h"
#include "data/stats/range_stat.h"
#include "data/stats/string_stat.h"
#include "data/stats/temp_stats.h"

namespace stats_test {

// The record macro names the fields in the order they appear in the JSON text, name before wins,
// and the expected strings below depend on that order.
struct Profile : IObservableModel {
    std::string name = "anon";
    int32_t wins = 0;
    JSON_RECORD(Profile, name, wins)

    void Win() {
        // The count goes up before the event is raised, because a listener may turn the model into
        // text at once. Writing to wins directly raises nothing, so a stat holding the model would
        // not notice.
        ++wins;
        PropertyChanged.Raise();
    }
};

}  // namespace stats_test

using stats_test::Profile;

namespace {

// Counts the Changed raises of a stat or container.
struct ChangeCounter {
    int count = 0;
    // The listener holds a pointer to this counter, so the counter must still exist whenever the
    // watched event is raised. Several events may share one counter, and then their raises add up.
    EventSubscription Watch(Event<>& changed) {
        return changed.Subscribe([this] { ++count; });
    }
};

// Types must match exactly, with no widening or narrowing: an int stat is not readable as int64_t,
// and a float stat does not take a double.
TEST(Stats, AValueAskedForOrGivenAsAnotherTypeIsAnInvalidCast) {
    IntStat coins(0, 100, 5);
    LongStat ticks(0, 100);
    FloatStat volume(0, 1);
    DateStat date;
    BoolStat vibration(true);
    StringStat name("x");
    ListStat<int32_t> list("");
    DictStat<std::string, int32_t> dict("");
    ObjectStat<Profile> profile("");
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // The calls capture the stats by reference and run later in the loop, so a failing row is
    // reported by its name and the rest still run.
    const Case cases[] = {
        {"Get<bool> of an int stat", [&] { coins.Get<bool>(); }},
        {"Get<int64_t> of an int stat", [&] { coins.Get<int64_t>(); }},
        {"Set<float> of an int stat", [&] { coins.Set(1.0f); }},
        {"Get<int32_t> of a long stat", [&] { ticks.Get<int32_t>(); }},
        {"Set<double> of a float stat", [&] { volume.Set(0.5); }},
        {"Set<int64_t> of a date stat", [&] { date.Set(int64_t{5}); }},
        {"Get<int32_t> of a bool stat", [&] { vibration.Get<int32_t>(); }},
        {"Set<int32_t> of a string stat", [&] { name.Set(3); }},
        {"Get<std::string> of a list stat", [&] { list.Get<std::string>(); }},
        {"Get of a list of another item type", [&] { list.Get<ObservableList<float>>(); }},
        {"Set of a list stat", [&] { list.Set(std::string("[1]")); }},
        {"Get<std::string> of a dictionary stat", [&] { dict.Get<std::string>(); }},
        {"Get<int32_t> of an object stat", [&] { profile.Get<int32_t>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.call(), InvalidCastError);
    }
    // The refused calls above included a Set<float> on coins; its value must still be 5 and the
    // stat still clean.
    EXPECT_EQ(coins.Get<int32_t>(), 5);
    EXPECT_FALSE(coins.IsDirty());
}

TEST(Stats, ASetClampsIntoTheBoundsAndReportsWhetherTheValueChanged) {
    // The rows run in order on shared stats, so a row starts from the value left by the one before
    // it. Moving a row changes which of them count as a change.
    struct Case {
        const char* name;
        std::function<bool()> set;
        std::function<std::string()> current;
        bool changed;
        std::string expected;
    };
    // With two arguments coins starts at its lower bound 0, so setting -5 clamps to 0 and reports
    // no change.
    IntStat coins(0, INT32_MAX);
    // Level starts at 5: setting 99 clamps to 10 and is a change, setting 11 clamps to 10 again
    // and is not, and setting 0 clamps to 1 and is one.
    IntStat level(1, 10, 5);
    LongStat big(-10, INT64_MAX, 0);
    // From 0.5, setting 3 gives 1, plus infinity clamps to the same 1 without a change, and minus
    // infinity gives 0. NaN cannot be ordered against the bounds and leaves that 0 in place.
    FloatStat volume(0.0f, 1.0f, 0.5f);
    DateStat date(DateTime(2000, 1, 1).Ticks());
    // Floats come out of to_string with six decimals, which is why 1 is expected as 1.000000.
    auto text = [](auto v) { return std::to_string(v); };
    const Case cases[] = {
        {"int below the lower bound", [&] { return coins.Set(-5); }, [&] { return text(coins.Current()); },
         false, "0"},
        {"int to a value", [&] { return coins.Set(7); }, [&] { return text(coins.Current()); }, true, "7"},
        {"int again to the same value", [&] { return coins.Set(7); }, [&] { return text(coins.Current()); },
         false, "7"},
        {"int to INT32_MAX", [&] { return coins.Set(INT32_MAX); }, [&] { return text(coins.Current()); },
         true, "2147483647"},
        {"int above the upper bound", [&] { return level.Set(99); }, [&] { return text(level.Current()); },
         true, "10"},
        {"int above it again", [&] { return level.Set(11); }, [&] { return text(level.Current()); }, false,
         "10"},
        {"int below the lower bound 1", [&] { return level.Set(0); }, [&] { return text(level.Current()); },
         true, "1"},
        {"long below the lower bound", [&] { return big.Set(INT64_MIN); },
         [&] { return text(big.Current()); }, true, "-10"},
        {"long to the maximum", [&] { return big.Set(INT64_MAX); }, [&] { return text(big.Current()); }, true,
         "9223372036854775807"},
        {"float above the upper bound", [&] { return volume.Set(3.0f); },
         [&] { return text(volume.Current()); }, true, "1.000000"},
        {"float to +infinity", [&] { return volume.Set(INFINITY); }, [&] { return text(volume.Current()); },
         false, "1.000000"},
        {"float to -infinity", [&] { return volume.Set(-INFINITY); }, [&] { return text(volume.Current()); },
         true, "0.000000"},
        {"float to NaN changes nothing", [&] { return volume.Set(NAN); },
         [&] { return text(volume.Current()); }, false, "0.000000"},
        {"date to the maximum", [&] { return date.Set(DateTime::MaxValue()); },
         [&] { return text(date.Current()); }, true, "3155378975999999999"},
        {"date to the minimum", [&] { return date.Set(DateTime()); }, [&] { return text(date.Current()); },
         true, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The set has to run before the current value is read, hence two separate statements.
        EXPECT_EQ(c.set(), c.changed);
        EXPECT_EQ(c.current(), c.expected);
    }
}

// Floats are compared without a tolerance, so even the smallest step is stored, while values that
// compare equal are not a change.
TEST(Stats, AnyFloatDifferenceCountsAsAChangeButTheSameValueDoesNot) {
    FloatStat f(-1000.0f, 1000.0f, 0.0f);
    // This is the smallest positive float there is, so any tolerance in the comparison would
    // swallow the step from 0 to it.
    const float tiny = std::numeric_limits<float>::denorm_min();
    EXPECT_TRUE(f.Set(tiny));
    EXPECT_EQ(f.Current(), tiny);
    EXPECT_FALSE(f.Set(tiny));
    EXPECT_TRUE(f.Set(0.0f));
    // Negative zero compares equal to zero although its bits differ, so this set is no change.
    EXPECT_FALSE(f.Set(-0.0f));  // no difference
    EXPECT_TRUE(f.Set(100.0f));
    // The next float above 100 is about 100.0000076, a single step in the last bit.
    EXPECT_TRUE(f.Set(std::nextafter(100.0f, 200.0f)));

    // A NaN start value is accepted by the constructor. A change test based on the size of the
    // difference would give NaN and keep the stat stuck for good, so leaving NaN has to count as a
    // change.
    FloatStat stuck(0.0f, 1.0f, NAN);  // as loaded from a store
    EXPECT_TRUE(stuck.Set(0.25f));
    EXPECT_EQ(stuck.Current(), 0.25f);
}

// One counter watches four stats of different classes, so a single stray raise from any of them
// shows up as a count other than 0.
TEST(Stats, AnUnchangedSetNeitherMarksDirtyNorRaisesChanged) {
    IntStat coins(0, 100, 5);
    BoolStat flag(true);
    StringStat name("ada");
    DateStat date(42);
    ChangeCounter counter;
    counter.Watch(coins.Changed);
    counter.Watch(flag.Changed);
    counter.Watch(name.Changed);
    counter.Watch(date.Changed);

    EXPECT_FALSE(coins.Set(5));
    EXPECT_FALSE(flag.Set(true));
    EXPECT_FALSE(name.Set("ada"));
    EXPECT_FALSE(date.Set(DateTime(42)));
    EXPECT_EQ(counter.count, 0);
    for (BaseStat* s : std::initializer_list<BaseStat*>{&coins, &flag, &name, &date})
        EXPECT_FALSE(s->IsDirty());

    EXPECT_TRUE(name.Set("grace"));
    EXPECT_TRUE(name.IsDirty());
    EXPECT_EQ(counter.count, 1);
    // Clearing the flag is bookkeeping for the save and not a change of value, so listeners must
    // not hear of it.
    name.SetIsDirty(false);  // raises nothing
    EXPECT_EQ(counter.count, 1);
}

// The stat keeps its value as ticks, and Get turns them into a date. Its bounds are also given in
// ticks, from 0 up to the last tick of the year 9999.
TEST(Stats, ADateStatReadsAsTheDateOfItsTicksWithTheWholeRangeAsBounds) {
    const DateTime when(2024, 2, 29, 13, 45, 10);
    DateStat date(when.Ticks());
    EXPECT_EQ(date.Get<DateTime>(), when);
    EXPECT_EQ(date.Min(), 0);
    EXPECT_EQ(date.Max(), 3155378975999999999);
    EXPECT_EQ(DateStat().Current(), 0);
    EXPECT_EQ(DateStat(-5).Get<DateTime>(), DateTime());  // damaged ticks read as the nearest date
}

TEST(Stats, AListStatTakesABareArrayAsItsItemsAndStoresTheNormalisedText) {
    // The constructor wraps a bare array in the object form, so the default [1,2] already has the
    // text that would be stored for it.
    ListStat<int32_t> list("[1,2]");
    EXPECT_EQ(list.Current(), "{\"_list\":[1,2]}");
    EXPECT_EQ(list.Get<ObservableList<int32_t>>().Items(), (std::vector<int32_t>{1, 2}));
    // An empty text stands for an empty list, not for an error.
    EXPECT_EQ(ListStat<int32_t>("").Current(), "{\"_list\":[]}");
    // The text is rebuilt from the parsed items, so the space in the input is gone.
    EXPECT_EQ(ListStat<int32_t>("{\"_list\": [3]}").Current(), "{\"_list\":[3]}");
    // Broken JSON and items of the wrong type both throw at construction, so a bad default shows
    // up where it is written and not at the first save.
    EXPECT_THROW(ListStat<int32_t>("[1,"), std::invalid_argument);
    EXPECT_THROW(ListStat<int32_t>("[\"a\"]"), std::invalid_argument);
}

TEST(Stats, EveryChangeOfTheListMarksTheStatDirtyAndUpdatesItsText) {
    ListStat<int32_t> stat("[1,2]");
    // The reference stays usable through all the cases, as these calls change the list in place.
    // Replacing the list by Reconstruct is a different matter, shown in the next test.
    ObservableList<int32_t>& list = stat.Get<ObservableList<int32_t>>();
    std::vector<std::string> seen;  // the text a listener reads when told
    // The listener reads the text while it is being notified, so the stat must update the text
    // before it raises Changed.
    stat.Changed.Subscribe([&] { seen.push_back(stat.Current()); });
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string text;
    };
    // The cases build on each other. Remove takes a value and RemoveAt an index: from [1,2,3],
    // Remove(1) drops the 1 and leaves [2,3], then RemoveAt(1) drops the 3 and leaves [2].
    const Case cases[] = {
        {"Add", [&] { list.Add(3); }, "{\"_list\":[1,2,3]}"},
        {"Remove", [&] { list.Remove(1); }, "{\"_list\":[2,3]}"},
        {"RemoveAt", [&] { list.RemoveAt(1); }, "{\"_list\":[2]}"},
        {"Set by index", [&] { list.Set(0, 9); }, "{\"_list\":[9]}"},
        {"Clear", [&] { list.Clear(); }, "{\"_list\":[]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stat.SetIsDirty(false);
        seen.clear();
        c.change();
        EXPECT_TRUE(stat.IsDirty());
        EXPECT_EQ(stat.Current(), c.text);
        // Comparing the whole vector also proves that one change raises Changed exactly once.
        EXPECT_EQ(seen, std::vector<std::string>{c.text});
    }
    stat.SetIsDirty(false);
    // Removing a value that is not there returns false and leaves the stat clean, whereas an index
    // out of range below is an error and throws.
    EXPECT_FALSE(list.Remove(42));
    EXPECT_FALSE(stat.IsDirty());
    EXPECT_THROW(list.RemoveAt(5), std::out_of_range);
}

TEST(Stats, AReconstructedListStatWatchesTheNewListOnly) {
    ListStat<int32_t> stat("[1]");
    // This reference is used only for its address. Code that keeps such a reference across
    // Reconstruct no longer holds the stat's list.
    ObservableList<int32_t>& before = stat.List();
    EXPECT_TRUE(stat.Reconstruct("{\"_list\":[4,5]}"));
    EXPECT_EQ(stat.Current(), "{\"_list\":[4,5]}");
    EXPECT_NE(&before, &stat.List());
    // The new list starts without listeners, so the stat has to subscribe to it; otherwise this
    // item would be added without marking the stat dirty.
    stat.List().Add(6);
    EXPECT_TRUE(stat.IsDirty());

    // Unlike the constructor, Reconstruct reports bad text by returning false and does not throw.
    EXPECT_FALSE(stat.Reconstruct("[4,5]"));  // no wrapping here: not the list's JSON form
    EXPECT_FALSE(stat.Reconstruct("{\"_list\":"));
    // Both refused texts left the list as it was, including the 6 added before them.
    EXPECT_EQ(stat.Current(), "{\"_list\":[4,5,6]}");
}

TEST(Stats, EveryChangeOfTheDictionaryMarksTheStatDirtyAndUpdatesItsText) {
    // The text keeps keys and values in two arrays matched by position, so a at index 0 of the
    // keys belongs to 1 at index 0 of the values.
    DictStat<std::string, int32_t> stat("{\"_keys\":[\"a\"],\"_values\":[1]}");
    auto& dict = stat.Get<ObservableDict<std::string, int32_t>>();
    EXPECT_EQ(dict.At("a"), 1);
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string text;
    };
    // Each case starts from the result of the one before. Set by key replaces the value where it
    // stands, so a keeps its first position and the values become 7, 2, 3; a removal closes the
    // gap in both arrays.
    const Case cases[] = {
        {"Add", [&] { dict.Add("b", 2); }, R"({"_keys":["a","b"],"_values":[1,2]})"},
        {"Add a pair",
         [&] {
             dict.Add({"c", 3});
         },
         R"({"_keys":["a","b","c"],"_values":[1,2,3]})"},
        {"Set by key", [&] { dict.Set("a", 7); }, R"({"_keys":["a","b","c"],"_values":[7,2,3]})"},
        {"Remove", [&] { dict.Remove("b"); }, R"({"_keys":["a","c"],"_values":[7,3]})"},
        {"Remove a pair",
         [&] {
             dict.Remove(std::pair<std::string, int32_t>{"c", 3});
         },
         R"({"_keys":["a"],"_values":[7]})"},
        {"Clear", [&] { dict.Clear(); }, R"({"_keys":[],"_values":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stat.SetIsDirty(false);
        c.change();
        EXPECT_TRUE(stat.IsDirty());
        EXPECT_EQ(stat.Current(), c.text);
    }
    dict.Add("x", 1);
    stat.SetIsDirty(false);
    // A missing key, or a pair whose value does not match, removes nothing and must leave the stat
    // clean.
    EXPECT_FALSE(dict.Remove("missing"));
    EXPECT_FALSE(dict.Remove(std::pair<std::string, int32_t>{"x", 2}));  // another value
    EXPECT_FALSE(stat.IsDirty());
    // Add refuses a key that is already there; replacing a value is left to Set.
    EXPECT_THROW(dict.Add("x", 5), std::invalid_argument);
    using Dict = DictStat<std::string, int32_t>;
    // Arrays of different lengths cannot be paired up, so one key without a value is refused.
    EXPECT_THROW(Dict(R"({"_keys":["a"],"_values":[]})"), std::invalid_argument);
}

TEST(Stats, AnObjectStatFollowsItsModelAndTakesAModelOrItsText) {
    ObjectStat<Profile> stat("");
    // An empty text stays empty until the first change, although the model behind it already
    // exists with its default fields. The full text appears after the first win.
    EXPECT_EQ(stat.Current(), "");
    stat.ObjectModel().Win();
    EXPECT_TRUE(stat.IsDirty());
    EXPECT_EQ(stat.Current(), R"({"name":"anon","wins":1})");
    // Comparing addresses shows that asking for the base interface gives the stat's own model and
    // not a copy.
    EXPECT_EQ(&stat.Get<IObservableModel>(), static_cast<IObservableModel*>(&stat.ObjectModel()));

    stat.SetIsDirty(false);
    // A separate model with equal fields, name anon and wins 1, counts as no change: the
    // comparison goes by content and not by identity.
    Profile same;
    same.wins = 1;
    EXPECT_FALSE(stat.Set(same));
    EXPECT_FALSE(stat.Set(stat.ObjectModel()));
    Profile other;
    other.name = "ada";
    EXPECT_TRUE(stat.Set(other));
    EXPECT_EQ(stat.ObjectModel().name, "ada");
    other.Win();  // the stat holds its own copy
    EXPECT_EQ(stat.ObjectModel().wins, 0);

    // A string is taken as the model's JSON text. The model read from it must be watched as well,
    // which the win after it proves by raising the stored count from 4 to 5.
    EXPECT_TRUE(stat.Set(std::string(R"({"name":"bo","wins":4})")));
    EXPECT_EQ(stat.ObjectModel().wins, 4);
    stat.ObjectModel().Win();
    EXPECT_EQ(stat.Current(), R"({"name":"bo","wins":5})");
    // Text that cannot be parsed is reported as a failed cast, the same error as for a value of
    // the wrong type.
    EXPECT_THROW(stat.Set(std::string("{oops")), InvalidCastError);
    try {
        stat.Set(3);
        ADD_FAILURE() << "an int was taken";
    } catch (const InvalidCastError& e) {
        EXPECT_STREQ(e.what(), "Cannot cast value of type Int32 to type Profile");
    }
}

// A container subscribes to a model when it goes in and drops the subscription when it is removed,
// replaced, or the container itself is destroyed.
TEST(ObservableContainers, ModelItemsHeldBySharedPointerAreWatchedWhileTheyAreIn) {
    auto a = std::make_shared<Profile>(), b = std::make_shared<Profile>();
    // The counter is declared outside the inner block so that it outlives the containers it
    // watches.
    ChangeCounter counter;
    {
        ObservableList<std::shared_ptr<Profile>> list;
        counter.Watch(list.Changed);
        list.Add(a);
        list.Add(b);
        a->Win();
        // Two adds and one win make three raises.
        EXPECT_EQ(counter.count, 3);
        list.Remove(a);
        a->Win();
        EXPECT_EQ(counter.count, 4);  // the removal only
        EXPECT_EQ(list.ToJson(), R"({"_list":[{"name":"anon","wins":0}]})");

        ObservableDict<int32_t, std::shared_ptr<Profile>> dict;
        // The dictionary shares the list's counter, so the count goes on from 4: the add makes 5
        // and the set makes 6.
        counter.Watch(dict.Changed);
        dict.Add(1, a);
        dict.Set(1, b);  // a is replaced and no longer watched
        a->Win();
        EXPECT_EQ(counter.count, 6);  // the add and the set only
        b->Win();                     // watched by both containers
        EXPECT_EQ(counter.count, 8);
    }
    // Both containers are gone; the models no longer point at them.
    EXPECT_EQ(a->PropertyChanged.ListenerCount(), 0u);
    // A listener left behind would point into a destroyed container, and the win below would call
    // it.
    EXPECT_EQ(b->PropertyChanged.ListenerCount(), 0u);
    b->Win();
}

TEST(ObservableContainers, ModelItemsReadBackFromTheirJson) {
    // The null item is kept in its place as an empty pointer, so the list must skip it when it
    // subscribes to its items.
    ListStat<std::shared_ptr<Profile>> stat(R"([{"name":"ada","wins":2}, null])");
    auto& list = stat.List();
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0]->name, "ada");
    EXPECT_EQ(list[1], nullptr);
    stat.SetIsDirty(false);
    // Models created from JSON must be watched just like those added by hand, or this win would
    // not reach the stat.
    list[0]->Win();
    EXPECT_TRUE(stat.IsDirty());
    EXPECT_EQ(stat.Current(), R"({"_list":[{"name":"ada","wins":3},null]})");
}

// Bounds are read with the number type of the stat: asking for int32_t on a float stat fails just
// as asking for a bool bound does, and an unknown key has its own error.
TEST(TempStats, BoundsAreForNumbersOnlyAndForTheRightClassOfStat) {
    StatDictionary stats;
    stats.Emplace<IntStat>("coins", 0, 50, 3);
    stats.Emplace<FloatStat>("volume", 0.0f, 1.0f);
    stats.Emplace<LongStat>("ticks", -1, 9);
    stats.Emplace<BoolStat>("flag", true);
    TempStats::Initialize(stats);
    EXPECT_EQ(TempStats::GetMax<int32_t>("coins"), 50);
    EXPECT_EQ(TempStats::GetMax<float>("volume"), 1.0f);
    EXPECT_EQ(TempStats::GetMin<int64_t>("ticks"), -1);
    EXPECT_THROW(TempStats::GetMin<int32_t>("volume"), InvalidCastError);
    EXPECT_THROW(TempStats::GetMin<bool>("flag"), InvalidCastError);
    EXPECT_THROW(TempStats::GetMin<int32_t>("missing"), KeyNotFoundError);
    // The in-memory store clamps as the stat itself does, so 99 is kept as the upper bound 50.
    TempStats::Set("coins", 99);
    EXPECT_EQ(TempStats::Get<int32_t>("coins"), 50);
    EXPECT_THROW(TempStats::Get<int32_t>("missing"), KeyNotFoundError);
}

// Swapped bounds leave no value to clamp to, so the constructor throws. The start value does not
// help: 0.5 lies between 0 and 1, but the lower bound is given as 1.
TEST(Stats, BoundsAboveEachOtherAreRefusedAtCreation) {
    EXPECT_THROW(IntStat(5, 1), std::invalid_argument);
    EXPECT_THROW(FloatStat(1.0f, 0.0f, 0.5f), std::invalid_argument);
}

}  // namespace
