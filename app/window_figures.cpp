/*
 * Times the work of each frame and prints the results. FrameStarts and FrameEnded must be called
 * in pairs, as the end is measured from the last start; each duration goes into a histogram that
 * SayFrameTimes later reads for the percentiles. The GameStarted event sets the flag that lets
 * FrameEnded print its one-time line.
 */
#include "app/window_figures.h"

#include <algorithm>
#include <cstdio>

#include "game/flow/in_game_controller.h"
#include "platform/core/log_line.h"

WindowFigures::WindowFigures() {
    InGameController::GameStarted.Subscribe(this, &WindowFigures::OnGameStarted);
}

WindowFigures::~WindowFigures() {
    InGameController::GameStarted.Unsubscribe(this, &WindowFigures::OnGameStarted);
}

void WindowFigures::FrameStarts() {
    _frameStart = std::chrono::steady_clock::now();
    if (_frames == 0) _firstFrameStart = _frameStart;
}

void WindowFigures::FrameEnded(int frame) {
    const auto now = std::chrono::steady_clock::now();
    _lastFrameEnd = now;
    const double ms = std::chrono::duration<double, std::milli>(now - _frameStart).count();
    // A frame of 1500 ms would be bin 15000 and is clamped to the last, 9999.
    ++_bins[std::min(kBins - 1, static_cast<size_t>(ms / kBinMs))];
    ++_frames;
    _totalMs += ms;
    if (!_started || _said) return;
    _said = true;
    std::printf("first playable frame: frame %d, %.2f s after the start\n", frame,
                std::chrono::duration<double>(now - kProgramStart).count());
    std::fflush(stdout);
}

// Walks the bins until more than the wanted number of frames is seen and returns that bin's
// middle: for 100 frames and 0.95, the bin holding the 96th; bin 166 gives 16.65 ms.
double WindowFigures::PercentileMs(double fraction) const {
    const auto wanted = static_cast<uint64_t>(fraction * static_cast<double>(_frames));
    uint64_t seen = 0;
    for (size_t i = 0; i < kBins; ++i) {
        seen += _bins[i];
        if (seen > wanted) return (static_cast<double>(i) + 0.5) * kBinMs;
    }
    return static_cast<double>(kBins) * kBinMs;
}

void WindowFigures::SayFrameTimes() const {
    if (_frames == 0) return;
    // This span includes the gaps between frames, which the mean leaves out.
    const double seconds = std::chrono::duration<double>(_lastFrameEnd - _firstFrameStart).count();
    std::printf(
        "frame times: %llu frames, mean %.2f ms, median %.2f ms, 95th percentile %.2f ms; %.1f frames "
        "per second\n",
        static_cast<unsigned long long>(_frames), _totalMs / static_cast<double>(_frames), PercentileMs(0.5),
        PercentileMs(0.95), seconds > 0 ? static_cast<double>(_frames) / seconds : 0.0);
    std::fflush(stdout);
}
