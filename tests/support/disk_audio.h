// What SDL's disk audio driver wrote (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE): raw 16-bit
// interleaved frames, read back with the mark the mixer on the game clock puts on its first
// sample, which places game time 0 in the file.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

struct DiskAudio {
    int rate = 44100, channels = 2;
    std::vector<int16_t> samples;
    int64_t mark = -1;  // the frame of the mark; -1 when there is none

    static DiskAudio Read(const std::string& path, int rate = 44100, int channels = 2) {
        DiskAudio audio{rate, channels, {}, -1};
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        audio.samples.resize(bytes.size() / 2);
        std::copy_n(bytes.data(), audio.samples.size() * 2, reinterpret_cast<char*>(audio.samples.data()));
        // Before the mark there is only the device's silence.
        for (size_t i = 0; i < audio.samples.size(); ++i)
            if (audio.samples[i] != 0) {
                if (audio.samples[i] == 1 && i % channels == 0)
                    audio.mark = static_cast<int64_t>(i) / channels;
                break;
            }
        return audio;
    }

    int64_t Frames() const { return static_cast<int64_t>(samples.size()) / channels; }
    // The frame of a time of the game's clock.
    int64_t FrameAt(double seconds) const { return mark + std::llround(seconds * rate); }
    double SecondsAt(int64_t frame) const { return static_cast<double>(frame - mark) / rate; }

    // The largest sample over frames [from, to), the mark left out.
    int Peak(int64_t from, int64_t to) const {
        int peak = 0;
        ForEach(from, to, [&](int64_t i) { peak = std::max(peak, std::abs(static_cast<int>(samples[i]))); });
        return peak;
    }
    double Rms(int64_t from, int64_t to) const {
        double sum = 0;
        int64_t n = 0;
        ForEach(from, to, [&](int64_t i) { sum += double(samples[i]) * samples[i], ++n; });
        return n ? std::sqrt(sum / n) : 0;
    }
    // The first frame in [from, to) with a sample above `level`.
    std::optional<int64_t> FirstAbove(int level, int64_t from, int64_t to) const {
        from = std::max<int64_t>(from, 0), to = std::min(to, Frames());
        for (int64_t f = from; f < to; ++f)
            for (int c = 0; c < channels; ++c)
                if (std::abs(static_cast<int>(samples[f * channels + c])) > level) return f;
        return std::nullopt;
    }

private:
    template <typename F>
    void ForEach(int64_t from, int64_t to, F f) const {
        from = std::max<int64_t>(from, 0), to = std::min(to, Frames());
        for (int64_t i = from * channels; i < to * channels; ++i)
            if (i != mark * channels) f(i);
    }
};
