// The run's sound as a player would hear it, through SDL's disk audio driver: the bot plays
// headless with the mixer on the game's clock ("audio.backend=mixer"), and the file the driver
// wrote is read back against the run's trace of every sound handed over. Each blast is heard
// within two frames of its moment and the stretches where nothing plays are silent; the music
// plays quietly throughout; the mute setting silences the whole run. The written stream follows
// the manual clock, so none of this depends on the machine's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "player_server.h"
#include "program_run.h"
#include "support/disk_audio.h"
#include "support/gm_server_process.h"
#include "support/temp_folder.h"

namespace {

// Play runs the game once as a child process, turns its log into a list of timed sounds and opens
// the raw stream that SDL wrote. The tests then set one against the other on the game's clock:
// FrameAt maps a trace time to a frame of the file, and FirstAbove, Peak and Rms measure what is
// there. The trace holds start times only, so Length reads the durations from the sound files. The
// seed is fixed, and a test varies just the level count and the audio settings, which it uses to
// leave only the sounds it wants to measure.
const std::string kGame = GAME_BINARY;
// On a full scale of 32768 this is a ratio of about 0.031, and 20 * log10(0.031) is about -30.
constexpr int kHeard = 1000;  // a sample above this (-30 dB) is sound, not silence

struct Traced {
    std::string what, name;  // "play" or "music"
    double at;               // seconds of the stream
};

// gameSeconds stays 0 when the log has no "ran ... frames" line.
struct AudioRun {
    ProgramRun program;
    DiskAudio written;
    std::vector<Traced> sounds;
    double gameSeconds = 0;
    // rfind with position 0 can match at the start only, so this is a starts-with test. An empty
    // prefix matches every effect; music entries are left out whatever the prefix.
    std::vector<Traced> Played(const std::string& prefix) const {
        std::vector<Traced> found;
        for (const Traced& t : sounds)
            if (t.what == "play" && t.name.rfind(prefix, 0) == 0) found.push_back(t);
        return found;
    }
};

// A sound file's length in seconds, from its WAV header (16-bit mono).
double Length(const std::string& name) {
    const char* assets = std::getenv("GAME_ASSETS_DIR");
    std::ifstream in(std::string(assets ? assets : "assets") + "/sounds/" + name + ".wav", std::ios::binary);
    // Zeroed, so a file that is missing leaves the rate at 0 and the length comes out as 0.
    char header[44] = {};
    in.read(header, sizeof header);
    uint32_t rate = 0, bytes = 0;
    // The sample rate sits at byte 24 and the data size at byte 40 of a plain 44-byte header. Both
    // are little endian and copied as they are, so the host must be little endian too.
    std::copy_n(header + 24, 4, reinterpret_cast<char*>(&rate));
    std::copy_n(header + 40, 4, reinterpret_cast<char*>(&bytes));
    // Two bytes a sample: 88200 bytes at 44100 Hz are 44100 samples, or 1 second.
    return rate ? bytes / 2.0 / rate : 0;
}

class GameAudioTest : public ::testing::Test {
protected:
    // Declared before the server, so it is destroyed after it.
    TempFolder folder;
    GmServerProcess server{PlayerServerConfig(), GM_SERVER_BINARY};

    // Returns a value, so it can use EXPECT but not ASSERT: after a failed run the caller still
    // gets whatever was read.
    AudioRun Play(int levels, const std::vector<std::string>& settings) {
        std::vector<std::string> args = {"--headless",
                                         "--autoplay=" + std::to_string(levels),
                                         "--seed=5",
                                         "--data=" + folder / "data",
                                         "--gm-url=" + server.Url(""),
                                         "--audio.backend=mixer",
                                         "--audio.trace=true"};
        args.insert(args.end(), settings.begin(), settings.end());
        const std::string file = folder / "written.raw";
        AudioRun run;
        run.program = RunProgram(
            kGame, args,
            {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file}, {"SDL_DISKAUDIODELAY", std::nullopt}},
            std::chrono::seconds(150));
        EXPECT_EQ(run.program.exitCode, 0) << run.program.err.substr(0, 3000);
        int rate = 0, channels = 0;
        // Both streams are searched, so it does not matter which one a line was printed on.
        std::istringstream lines(run.program.err + run.program.out);
        for (std::string line; std::getline(lines, line);) {
            // One byte larger than the widths in the scan below (15 and 63), for the closing null.
            char what[16], name[64];
            double at = 0;
            if (const size_t p = line.find("audio: "); p != std::string::npos) {
                std::sscanf(line.c_str() + p, "audio: sound through SDL2_mixer on disk, %d Hz, %d channels",
                            &rate, &channels);
                // All three fields must be read. The mixer's opening line gives "sound" and
                // "through", then fails on "at", so it returns 2 and is not taken for a sound.
                if (std::sscanf(line.c_str() + p, "audio: %15s %63s at %lf s", what, name, &at) == 3)
                    run.sounds.push_back({what, name, at});
            }
            std::sscanf(line.c_str(), "ran %*d frames, %lf s of game time", &run.gameSeconds);
        }
        EXPECT_GT(rate, 0) << "the mixer did not open on SDL's disk driver";
        // The fallbacks keep a zero rate or channel count out of the reader once the check above
        // has failed.
        run.written = DiskAudio::Read(file, rate ? rate : 44100, channels ? channels : 2);
        EXPECT_GE(run.written.mark, 0) << "no mark of game time 0 in " << file;
        EXPECT_GE(run.written.SecondsAt(run.written.Frames()), run.gameSeconds - 0.05)
            << "the written sound covers the run";
        return run;
    }
};

}  // namespace

TEST_F(GameAudioTest, EveryBlastIsHeardWithinTwoFramesAndTheQuietBetweenIsSilent) {
    // With the music off, the gaps between effects can be held to exact zeros.
    const AudioRun run = Play(2, {"--audio.musicVolume=0"});
    const DiskAudio& w = run.written;
    // At 44100 Hz this is 1470 frames of the stream, about 33 ms.
    const int64_t twoFrames = w.rate * 2 / 60;
    const std::vector<Traced> blasts = run.Played("explosion_");
    ASSERT_GE(blasts.size(), 10u) << "the bot's two levels hold many blasts";
    int64_t latest = 0;
    for (const Traced& blast : blasts) {
        const int64_t due = w.FrameAt(blast.at);
        const std::optional<int64_t> onset = w.FirstAbove(kHeard, due, due + twoFrames);
        EXPECT_TRUE(onset) << blast.name << " at " << blast.at << " s is not heard within two frames";
        if (onset) latest = std::max(latest, *onset - due);
    }

    // Where no sound of the trace is playing, the file holds nothing but zeros.
    std::vector<std::pair<double, double>> busy;
    // The extra 20 ms allow for a sound that starts a little after its traced time.
    for (const Traced& t : run.sounds)
        if (t.what == "play") busy.push_back({t.at, t.at + Length(t.name) + 0.02});
    // In order of start, one pass that remembers the furthest end so far finds every gap.
    std::sort(busy.begin(), busy.end());
    double quietSeconds = 0, longest = 0, end = 0;
    int stretches = 0;
    for (const auto& [from, to] : busy) {
        if (from - end >= 0.1) {
            EXPECT_EQ(w.Peak(w.FrameAt(end), w.FrameAt(from)), 0)
                << "sound between " << end << " s and " << from << " s, where nothing plays";
            quietSeconds += from - end, longest = std::max(longest, from - end), ++stretches;
        }
        // A long sound can outlast later ones: after 1.0 to 1.5 s, one from 1.2 to 1.3 s must
        // leave the end at 1.5.
        end = std::max(end, to);
    }
    // Without this, a run with no gaps would pass the silence check untested.
    EXPECT_GE(quietSeconds, 1.0) << "the run has quiet stretches to check";
    std::printf(
        "%zu blasts heard, the latest %.1f ms after its frame; %d quiet stretches (%.2f s, the longest "
        "%.2f s) of %.2f s of game time silent\n",
        blasts.size(), latest * 1000.0 / w.rate, stretches, quietSeconds, longest, run.gameSeconds);
}

TEST_F(GameAudioTest, TheMusicPlaysQuietlyThroughTheWholeRun) {
    // Turns off the effects but not the music, so the levels below are the music's alone.
    const AudioRun run = Play(1, {"--audio.volume=0"});
    const DiskAudio& w = run.written;
    EXPECT_TRUE(run.Played("").empty()) << "the effects are turned off";
    const auto music =
        std::find_if(run.sounds.begin(), run.sounds.end(), [](const Traced& t) { return t.what == "music"; });
    ASSERT_NE(music, run.sounds.end()) << "the music never started";
    double quietest = 1e9;
    // Starts a tenth of a second in, past the music's onset, and stops before a window would run
    // beyond the end of the game.
    for (double at = music->at + 0.1; at + 0.1 <= run.gameSeconds; at += 0.1) {
        const double rms = w.Rms(w.FrameAt(at), w.FrameAt(at + 0.1));
        EXPECT_GT(rms, 200) << "the music stops near " << at << " s";
        quietest = std::min(quietest, rms);
    }
    const int peak = w.Peak(w.FrameAt(music->at), w.FrameAt(run.gameSeconds));
    // A quarter is 8192, about -12 dBFS.
    EXPECT_LT(peak, 32768 / 4) << "quiet: under a quarter of full scale";
    std::printf("music from %.3f s to %.2f s: peak %d (%.1f dBFS), the quietest tenth of a second %.0f RMS\n",
                music->at, run.gameSeconds, peak, 20 * std::log10(peak / 32768.0), quietest);
}

TEST_F(GameAudioTest, TheMuteSettingSilencesTheWholeRun) {
    const AudioRun run = Play(1, {"--audio.mute=true"});
    EXPECT_TRUE(run.Played("").empty()) << "nothing is handed to the mixer while muted";
    // Covers the file from its first frame, and so the music as well, which Played leaves out.
    EXPECT_EQ(run.written.Peak(0, run.written.Frames()), 0);
    std::printf("muted: %.2f s written, all silent\n", run.written.SecondsAt(run.written.Frames()));
}
