/*
 * Collects frame rates in a coroutine and averages them once enough are in, leaving out the
 * outliers.
 */
#include "toolkit/gm/kes_gm_fps_sampler.h"

#include <utility>

#include "platform/core/time.h"
#include "toolkit/coroutines/coroutine_controller.h"

KesGmFpsSampler::KesGmFpsSampler() : _log("KesGmFpsSampler", DebugLevels::Info) {}

void KesGmFpsSampler::TakeSample(int sampleCount, int sampleRate, Callback callback) {
    _samples.clear();
    _sampling.Start(SampleRoutine(sampleCount, sampleRate, std::move(callback)), SampleRoutineKey);
}

Routine KesGmFpsSampler::SampleRoutine(int sampleCount, int sampleRate, Callback callback) {
    // Counts stored samples rather than waits, so a skipped frame lengthens the sampling instead
    // of shrinking the set.
    while (static_cast<int>(_samples.size()) < sampleCount) {
        co_yield WaitForSecondsRealtime{1.0f / static_cast<float>(sampleRate)};
        // A frame that took no time has no rate; it is not counted.
        if (Time::UnscaledDeltaTime() > 0) _samples.push_back(1.0f / Time::UnscaledDeltaTime());
    }
    if (callback) callback(AverageWithoutOutliers(_samples));
}

float KesGmFpsSampler::AverageWithoutOutliers(const std::vector<float>& samples) {
    // For 60, 60, 60 and 10 the mean is 47.5 and the deviation about 21.7, so 10 is dropped and
    // the result is 60.
    auto kept = SkipOutliers(samples, 1.0, [](float v) { return v; });
    if (kept.empty()) return 0;
    // Summed in single precision, as the samples are.
    float sum = 0;
    for (float v : kept) sum += v;
    return sum / static_cast<float>(kept.size());
}
