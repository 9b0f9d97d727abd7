// Measures the frame rate: samples 1 / unscaled frame time at a fixed real-time rate and hands
// back their average with outliers beyond one standard deviation left out.
#pragma once

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/core/routine.h"
#include "toolkit/gm/owned_routine.h"
#include "toolkit/utils/kes_log.h"

class KesGmFpsSampler {
public:
    using Callback = std::function<void(float average)>;

    KesGmFpsSampler();

    // Clears the samples and starts sampling through the scheduler; the callback gets the average
    // after about sampleCount / sampleRate seconds of real time. One sampling at a time.
    void TakeSample(int sampleCount, int sampleRate, Callback callback);
    const std::vector<float>& Samples() const { return _samples; }

    // Population standard deviation; throws std::invalid_argument for no values.
    template <typename T, typename Selector>
    static double StandardDeviation(const std::vector<T>& values, Selector selector);
    // The values within k standard deviations of their mean, in their given order.
    template <typename T, typename Selector>
    static std::vector<T> SkipOutliers(const std::vector<T>& values, double k, Selector selector);

    // The mean of the samples kept by SkipOutliers(samples, 1); 0 for no samples.
    static float AverageWithoutOutliers(const std::vector<float>& samples);

    // The sampling routine's key; a second sampling while one runs is refused.
    static constexpr const char* SampleRoutineKey = "KesGmFpsSamplerSampleRoutine";

private:
    std::vector<float> _samples;
    KesLog _log;
    OwnedRoutine _sampling;  // stops with the sampler, so no callback reaches a gone owner

    Routine SampleRoutine(int sampleCount, int sampleRate, Callback callback);
};

template <typename T, typename Selector>
double KesGmFpsSampler::StandardDeviation(const std::vector<T>& values, Selector selector) {
    if (values.empty()) throw std::invalid_argument("StandardDeviation needs at least one value");
    double sum = 0;
    for (const T& v : values) sum += static_cast<double>(selector(v));
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0;
    for (const T& v : values) {
        const double d = static_cast<double>(selector(v)) - mean;
        squares += d * d;
    }
    return std::sqrt(squares / static_cast<double>(values.size()));
}

template <typename T, typename Selector>
std::vector<T> KesGmFpsSampler::SkipOutliers(const std::vector<T>& values, double k, Selector selector) {
    if (values.empty()) return {};
    double sum = 0;
    for (const T& v : values) sum += static_cast<double>(selector(v));
    const double mean = sum / static_cast<double>(values.size());
    const double limit = k * StandardDeviation(values, selector);
    std::vector<T> kept;
    for (const T& v : values)
        if (std::abs(static_cast<double>(selector(v)) - mean) <= limit) kept.push_back(v);
    return kept;
}
