// The debug options registry: grouping, ordering, editability.
#include "platform/render/debug_panel.h"

#include <gtest/gtest.h>

namespace {

// Registers one container of options with the debug panel and checks the list that comes back:
// grouping, order, which options can be edited, and that removal empties it. Names reduces a
// category to its display names so that a whole order is compared at once. Registration goes
// through static calls on DebugPanel, so the test takes its container out again at the end.
std::vector<std::string> Names(const DebugCategory& c) {
    std::vector<std::string> out;
    for (const DebugOption* o : c.options) out.push_back(o->displayName);
    return out;
}

TEST(DebugPanel, ListsCategoriesByNameWithTheDefaultLastAndOptionsBySortOrder) {
    int level = 3;
    auto options = std::make_shared<DebugOptionContainer>("options");
    // The AbTest options go in with sort orders 7, 4 and 6 and must be listed as 4, 6, 7.
    options
        ->AddProperty(
            "GamePlay", "Level", [&] { return DebugValue{level}; },
            [&](const DebugValue& v) { level = std::get<int>(v); })
        .AddAction("", "ClearPreferences", [] {})
        .AddAction(
            "AbTest", "Clear AbTest", [] {}, 7)
        .AddProperty(
            "AbTest", "ABTestId", [] { return DebugValue{0}; }, {}, 4)
        .AddAction(
            "AbTest", "Update AbTest", [] {}, 6);
    DebugPanel::AddOptionContainer(options);
    DebugPanel::AddOptionContainer(options);  // listed once

    const auto categories = DebugPanel::Categories();
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0].name, "AbTest");
    EXPECT_EQ(Names(categories[0]), (std::vector<std::string>{"ABTestId", "Update AbTest", "Clear AbTest"}));
    EXPECT_EQ(categories[1].name, "GamePlay");
    EXPECT_EQ(categories[2].name, kDebugDefaultCategory);

    const DebugOption& levelOption = *categories[1].options[0];
    EXPECT_TRUE(levelOption.IsEditable());
    // ABTestId was added with an empty setter, which is what makes it read-only.
    EXPECT_FALSE(categories[0].options[0]->IsEditable());
    EXPECT_TRUE(categories[0].options[1]->IsAction());
    // Both callbacks capture level by reference, so this writes the local variable and the getter
    // reads the 5 back from it.
    levelOption.set(5);
    EXPECT_EQ(std::get<int>(levelOption.get()), 5);

    DebugPanel::RemoveOptionContainer(options);
    EXPECT_TRUE(DebugPanel::Categories().empty());
}

}  // namespace
