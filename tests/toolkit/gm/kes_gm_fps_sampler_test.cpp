// The frame-rate sampler: outliers beyond one deviation are left out, samples follow the real
// frame time and real-time waits, so a time scale of 0 changes nothing.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "support/engine_fixture.h"
#include "toolkit/gm/kes_gm_fps_sampler.h"

TEST(KesGmFpsSampler, StandardDeviationIsThePopulationOneAndOutliersKeepTheirOrder) {
    const std::vector<double> values = {2, 9, 4, 4, 5, 5, 7, 4};  // mean 5, deviation 2
    auto self = [](double v) { return v; };
    EXPECT_DOUBLE_EQ(KesGmFpsSampler::StandardDeviation(values, self), 2.0);
    EXPECT_EQ(KesGmFpsSampler::SkipOutliers(values, 1.0, self), (std::vector<double>{4, 4, 5, 5, 7, 4}));
    EXPECT_EQ(KesGmFpsSampler::SkipOutliers(values, 2.0, self), values);
    EXPECT_THROW(KesGmFpsSampler::StandardDeviation(std::vector<double>{}, self), std::invalid_argument);
}

class KesGmFpsSamplerTest : public EngineTest {
protected:
    KesGmFpsSampler sampler;
    std::optional<float> average;
    double doneAt = -1;

    void Sample(int count, int rate) {
        sampler.TakeSample(count, rate, [this](float a) {
            average = a;
            doneAt = Time::RealtimeSinceStartup();
        });
    }
};

TEST_F(KesGmFpsSamplerTest, AHitchIsLeftOutOfTheAverageOfRealFrameTimes) {
    Sample(30, 15);
    // 32 frames per second with a quarter-second hitch every 16 frames.
    for (int frame = 1; !average && frame < 400; ++frame) engine.Step(frame % 16 == 0 ? 0.25 : 0.03125);
    ASSERT_TRUE(average);
    EXPECT_FLOAT_EQ(*average, 32.0f);
    EXPECT_EQ(sampler.Samples().size(), 30u);
    EXPECT_GT(*std::min_element(sampler.Samples().begin(), sampler.Samples().end()), 0.0f);
}

TEST_F(KesGmFpsSamplerTest, SamplingTakesCountOverRateSecondsOfRealTimeEvenWhileTheGameIsStopped) {
    Time::SetTimeScale(0);
    Sample(20, 10);
    engine.RunFor(3.0, 0.0625);
    ASSERT_TRUE(average);
    EXPECT_FLOAT_EQ(*average, 16.0f);
    // The first step one frame after the start, then twenty waits of a tenth of a second, each
    // ending with the second frame of 1/16.
    EXPECT_DOUBLE_EQ(doneAt, 0.0625 + 20 * 0.125);
    Time::SetTimeScale(1);
}
