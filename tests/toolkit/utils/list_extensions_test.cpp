// List helpers: random picks with a test, the Fisher-Yates shuffle, end-index subsets, identity search.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "toolkit/utils/list_extensions.h"

using namespace ListExtensions;

// The predicate turns down every candidate, so the tally shows where drawing gives up: after
// exactly 100 tests an element of the list is returned all the same.
TEST(ListExtensions, GetRandomElementGivesAnElementAnywayAfter100RejectedDraws) {
    Random::SetSeed(7);
    const std::vector<int> ts = {10, 20, 30};
    int tested = 0;
    const int& picked = GetRandomElement(ts, [&](const int&) {
        ++tested;
        return false;
    });
    EXPECT_EQ(tested, 100);
    EXPECT_NE(std::find(ts.begin(), ts.end(), picked), ts.end());

    tested = 0;
    // The comma expression counts the call and then yields false, so the overload with a start and
    // an end index meets the same limit of 100.
    GetRandomElement(ts, 1, 3, [&](const int&) { return ++tested, false; });
    EXPECT_EQ(tested, 100);
}

TEST(ListExtensions, GetRandomElementReturnsWhatThePredicateAcceptsWithinTheRange) {
    Random::SetSeed(11);
    std::vector<int> ts = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(GetRandomElement(ts, [](const int& v) { return v == 4; }), 4);
        // Indices 2, 3 and 4 hold the values 3, 4 and 5; the end index 5, which holds 6, is
        // excluded.
        const int inRange = GetRandomElement(ts, 2, 5);
        EXPECT_TRUE(inRange >= 3 && inRange <= 5) << inRange;
    }
    // The picked element is the list's own, not a copy.
    GetRandomElement(ts, [](const int& v) { return v == 6; }) = 60;
    EXPECT_EQ(ts[5], 60);
}

TEST(ListExtensions, AnEmptyRangeDrawsItsLowerBoundAndAnEmptyListThrows) {
    const std::vector<std::string> ts = {"a", "b", "c", "d"};
    EXPECT_EQ(GetRandomElement(ts, 2, 2), "c");
    // A reversed range behaves like an empty one: start 3 with end 1 still gives ts[3], which is
    // "d".
    EXPECT_EQ(GetRandomElement(ts, 3, 1), "d");
    const std::vector<std::string> none;
    EXPECT_THROW(GetRandomElement(none), std::out_of_range);
    // Index 4 is one past the last element, so the lower bound drawn from an empty range must
    // itself lie inside the list.
    EXPECT_THROW(GetRandomElement(ts, 4, 4), std::out_of_range);
}

TEST(ListExtensions, ShuffleMakesEveryOrderEquallyLikely) {
    Random::SetSeed(3);
    std::map<std::vector<int>, int> seen;
    constexpr int kRuns = 60000;
    for (int i = 0; i < kRuns; ++i) {
        std::vector<int> ts = {0, 1, 2};
        Shuffle(ts);
        ++seen[ts];
    }
    ASSERT_EQ(seen.size(), 6u);
    // Three elements have six orders, so each is expected 60000 / 6 = 10000 times. The standard
    // deviation is about 91, which puts the tolerance of 400 beyond four deviations.
    for (const auto& [order, count] : seen) EXPECT_NEAR(count, kRuns / 6, 400);

    std::vector<int> one = {9}, empty;
    Shuffle(one);
    Shuffle(empty);
    EXPECT_EQ(one, std::vector<int>{9});
}

TEST(ListExtensions, SubsetTakesAnExclusiveEndIndexNotACount) {
    const std::vector<int> ts = {0, 1, 2, 3, 4, 5};
    struct Case {
        int start, end;
        std::vector<int> expected;
    };
    // Start 2 with end 5 gives three elements; read as a count, 5 would run past the end. A
    // reversed pair such as 5 and 2 gives an empty list instead of throwing.
    const Case cases[] = {{2, 5, {2, 3, 4}}, {0, 6, {0, 1, 2, 3, 4, 5}}, {3, 3, {}}, {5, 2, {}}};
    for (const Case& c : cases) EXPECT_EQ(Subset(ts, c.start, c.end), c.expected) << c.start << ".." << c.end;
    EXPECT_THROW(Subset(ts, 4, 7), std::out_of_range);
}

TEST(ListExtensions, IndexOfFindsTheVerySameObjectNotAnEqualOne) {
    auto a = std::make_shared<std::string>("same");
    auto b = std::make_shared<std::string>("same");
    // The first pointer is stored twice, so looking it up also shows that the lowest matching
    // index is returned.
    const std::vector<std::shared_ptr<std::string>> shared = {a, b, a};
    EXPECT_EQ(IndexOf(shared, b.get()), 1);
    EXPECT_EQ(IndexOf(shared, a.get()), 0);
    std::string other = "same";
    EXPECT_EQ(IndexOf(shared, &other), -1);

    const std::vector<std::string*> raw = {a.get(), b.get()};
    EXPECT_EQ(IndexOf(raw, b.get()), 1);
    const std::vector<int> values = {4, 4};
    // Both elements equal 4, so a search by value would answer 0; only comparing addresses gives
    // 1.
    EXPECT_EQ(IndexOf(values, &values[1]), 1);
}
