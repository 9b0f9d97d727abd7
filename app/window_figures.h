// What a window run says about its own speed, on stdout: the first playable frame (the first
// frame drawn after the first game started, with the real time since the program started), and
// at the end the frame times (mean, median, 95th percentile of the work per frame, and the frames
// per real second from the first frame's start to the last one's end). The page
// and the figures in bench/README.md read these lines, the same on the desktop and in the browser.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

class WindowFigures {
public:
    WindowFigures();
    ~WindowFigures();
    WindowFigures(const WindowFigures&) = delete;
    WindowFigures& operator=(const WindowFigures&) = delete;

    // Around each frame's work.
    void FrameStarts();
    void FrameEnded(int frame);
    // Once, when the run ends by itself.
    void SayFrameTimes() const;

private:
    static constexpr double kBinMs = 0.1;
    static constexpr size_t kBins = 10'000;  // up to 1 s; longer frames count in the last bin
    std::array<uint32_t, kBins> _bins{};
    uint64_t _frames = 0;
    double _totalMs = 0;
    std::chrono::steady_clock::time_point _frameStart, _firstFrameStart, _lastFrameEnd;
    bool _started = false, _said = false;

    void OnGameStarted() { _started = true; }
    double PercentileMs(double fraction) const;
};
