// The frame timing step: deltas, the cap, time scale and fixed steps.
#include <gtest/gtest.h>

#include "platform/core/time.h"

TEST(FrameTiming, OneTableOfFrames) {
    struct Case {
        const char* name;
        double timeScale;
        std::vector<double> frames;  // elapsed real seconds per frame
        // One entry per frame. With a step of 0.02 s, a first frame of 0.03 s gives 1 step and
        // carries 0.01; the second then has 0.04 to spend and gives 2.
        std::vector<int> fixedSteps;
        // endTime is capped and scaled, endRealtime is neither: a single 2 s hitch ends at 1/3 and
        // at 2.0.
        double endTime, endRealtime;
    };
    const Case cases[] = {
        {"steady 60 Hz makes a step most frames", 1, {1 / 60.0, 1 / 60.0, 1 / 60.0}, {0, 1, 1}, 0.05, 0.05},
        {"0.1 s is five steps", 1, {0.1}, {5}, 0.1, 0.1},
        {"a hitch is capped at a third of a second", 1, {2.0}, {16}, 1.0 / 3.0, 2.0},
        {"time scale 0 runs no step", 0, {0.1, 0.1}, {0, 0}, 0, 0.2},
        {"half speed halves the steps", 0.5, {0.04, 0.04}, {1, 1}, 0.04, 0.08},
        {"steps carry the remainder", 1, {0.03, 0.03}, {1, 2}, 0.06, 0.06},
        {"negative elapsed counts as zero", 1, {-1.0}, {0}, 0, 0},
    };
    for (const Case& c : cases) {
        FrameTimingState state;
        FrameTimingSettings settings;
        settings.timeScale = c.timeScale;
        std::vector<int> steps;
        // The same state goes into each call of a row, which is how the remainder reaches the next
        // frame.
        for (double f : c.frames) steps.push_back(AdvanceFrameTiming(state, f, settings).fixedSteps);
        EXPECT_EQ(steps, c.fixedSteps) << c.name;
        EXPECT_NEAR(state.time, c.endTime, 1e-9) << c.name;
        EXPECT_NEAR(state.realtime, c.endRealtime, 1e-9) << c.name;
    }
}

TEST(FrameTiming, DeltasOfOneFrame) {
    FrameTimingState state;
    FrameTimingSettings settings{.timeScale = 0.5};
    FrameTiming f = AdvanceFrameTiming(state, 1.0, settings);
    EXPECT_DOUBLE_EQ(f.realDelta, 1.0);
    // The cap comes before the scale: 1.0 is cut to 1/3 and then halved to 1/6. Scaling first
    // would give 0.5, cut to 1/3.
    EXPECT_DOUBLE_EQ(f.unscaledDeltaTime, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(f.deltaTime, 1.0 / 6.0);
}
