// The live tuner's figures: quick-tune settings, which rule a snapshot falls under at the
// single/double precision boundaries, the slow-device target and the midpoint steps.
#include <gtest/gtest.h>

#include <optional>

#include "toolkit/gm/live_tune_rules.h"

using namespace LiveTuneRules;

TEST(LiveTuneRules, QuickTuneTunesAtThreeQuartersOfTheTargetOrBelowWithHalvesRoundedToEven) {
    struct Case {
        float average;
        int target;
        std::optional<int> setting;
    };
    const Case cases[] = {
        {45, 60, 8},             // exactly 0.75 tunes: 7.75 -> 8
        {46, 60, std::nullopt},  // above 0.75: stays
        {30, 60, 6},             // 5.5 -> 6
        {10, 60, 2},             // 2.5 -> 2
        {0.5f, 60, 1},           // clamped up to 1
        {20, 30, 7},
        {23, 30, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickTuneSetting(c.average, c.target), c.setting)
            << c.average << " fps against " << c.target;
}

TEST(LiveTuneRules, SnapshotRulesCompareFloatResultsAsTheTunerComputesThem) {
    struct Case {
        float last, prev;
        ApplyRule rule;
    };
    const Case cases[] = {
        {58, 40, ApplyRule::TryHigher},      // increase 0.3f lies above 0.3 in double
        {58, 41, ApplyRule::TargetReached},  // a smaller jump
        {58, -1, ApplyRule::TargetReached},  // no previous snapshot
        {56, 30, ApplyRule::TargetReached},  // above 0.9 but not 0.95
        {54, 30, ApplyRule::GotBetter},      // 0.9f itself is not above 0.9f
        {30, 29, ApplyRule::NothingChanged}, {30, 27, ApplyRule::GotBetter},  // +0.05f is not below 0.05
        {30, 33, ApplyRule::GoBackAndStay},                                   // -0.05f lies below -0.05
        {30, 41, ApplyRule::GoBackAndStay},  {30, 42, ApplyRule::TryLower},   // -0.2f lies below -0.2
    };
    for (const auto& c : cases) {
        const float toTarget = c.last / 60.0f;
        const float increase = (c.last - c.prev) / 60.0f;
        EXPECT_EQ(ChooseRule(toTarget, increase, c.prev), c.rule) << "last " << c.last << ", prev " << c.prev;
    }
}

TEST(LiveTuneRules, SlowDevicesDropTheTargetTo30ForGood) {
    struct Case {
        int target;
        float last;
        int setting;
        int expected;
    };
    const Case cases[] = {
        {60, 20, 10, 30}, {60, 21, 10, 60}, {60, 40, 5, 30},
        {60, 40, 6, 60},  {60, 41, 5, 60},  {30, 59, 10, 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TargetAfterSnapshot(c.target, c.last, c.setting), c.expected)
            << c.last << " fps at setting " << c.setting;
}

TEST(LiveTuneRules, MidpointsRoundHalvesToEvenAndStepAwayFromTheCurrentSetting) {
    EXPECT_EQ(MidpointSetting(5, 6, +1), 7);  // 5.5 -> 6, the current one: one higher
    EXPECT_EQ(MidpointSetting(6, 7, +1), 6);  // 6.5 -> 6
    EXPECT_EQ(MidpointSetting(7, 6, -1), 5);  // 6.5 -> 6, the current one: one lower
    EXPECT_EQ(MidpointSetting(10, 6, -1), 8);
    EXPECT_EQ(BetterSetting(30, 60, 9), 6);  // asks for less than now
    EXPECT_EQ(BetterSetting(50, 60, 7), 6);  // asks for more: one lower anyway
}
