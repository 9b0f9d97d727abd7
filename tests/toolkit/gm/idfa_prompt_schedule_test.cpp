// When the tracking prompt is offered: at once for the start-up flow, then by the initial
// threshold and the interval of chances.
#include "toolkit/gm/idfa_prompt_schedule.h"

#include <gtest/gtest.h>

// Runs a table of prompt chances through the decision function and compares each result whole,
// naming the failing row. The first flag of a decision says whether to prompt, the second whether
// that prompt counts as the initial in-game one.
TEST(IdfaPromptSchedule, OverrideThresholdAndIntervalDecideWhetherAndAsWhatToPrompt) {
    struct Case {
        const char* name;
        IdfaPromptChance chance;
        IdfaPromptDecision decision;
    };
    // Fields a row leaves out keep their defaults, so changing a default can break rows that never
    // mention it. With the initial prompt already shown and no interval given, 2 chances are
    // refused and 3 accepted.
    const Case cases[] = {
        {"start-up flow prompts at once, not as the initial in-game one",
         {.overrideInterval = true, .atStart = true},
         {true, false}},
        {"overriding in game before the first in-game prompt is the initial one",
         {.overrideInterval = true},
         {true, true}},
        {"first chance meets the default threshold of 1", {.chances = 1}, {true, true}},
        {"threshold 2 waits for the second chance", {.chances = 1, .initialThreshold = 2}, {false, false}},
        {"threshold 2 met", {.chances = 2, .initialThreshold = 2}, {true, true}},
        {"after the initial prompt the interval counts",
         {.inGameInitialShown = true, .chances = 2},
         {false, false}},
        {"third chance meets the interval of 3", {.inGameInitialShown = true, .chances = 3}, {true, false}},
        {"an interval of 0 counts as 1",
         {.inGameInitialShown = true, .chances = 1, .interval = 0},
         {true, false}},
        {"a negative threshold counts as 1", {.chances = 1, .initialThreshold = -4}, {true, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideIdfaPrompt(c.chance), c.decision) << c.name;
}
