// The audio layer: the queue of requested sounds with no device, mute and volume against a
// real SDL2_mixer on SDL's dummy driver (it opens no device), the mute key, the sound files, and
// what the mixer on the game's clock writes through SDL's disk driver: each sound on its frame's
// sample, the music at its own volume, and silence when muted.
#include "platform/audio/audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>

#include "platform/core/settings.h"
#include "support/disk_audio.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

using Names = std::vector<std::string>;

// Follows requested sounds from the queue, through the end of the frame, to the backend, with
// three set-ups of growing realism: no backend, a real mixer on a dummy driver, and a mixer whose
// output goes to a file. The first checks names, queueing and the mute key; the second checks
// whether channels play; the third reads the written samples back. Mute and volumes pass through
// the process-wide settings, which are reset after each test. In the file-based tests the audio
// system has to be closed before its output is read.
const Names kProjectSounds = {"knockout", "coin",  "purchase", "no_coins", "level_complete",
                              "claim",    "click", "combo_2",  "combo_8",  "music_loop"};
const char* const kWeaponKinds[] = {"Bazooka", "Katana", "Dynamite", "Grenade", "Molotov", "BaseballBat"};

class AudioTest : public EngineTest {
protected:
    void TearDown() override { Settings::Reset(); }
};

TEST_F(AudioTest, RequestsWaitForTheFramesEndAndASoundAskedTwiceInAFramePlaysOnce) {
    AudioSystem audio;
    EXPECT_EQ(audio.Backend(), AudioBackendKind::None);
    // Four requests leave two entries, in the order first asked: coin, click. The repeats are
    // dropped when asked, before the frame ends.
    for (const char* name : {"coin", "coin", "click", "coin"}) Audio::Play(name);
    EXPECT_EQ(audio.Queued(), (Names{"coin", "click"}));
    EXPECT_TRUE(audio.Played().empty());
    engine.Step(kFrame);
    EXPECT_TRUE(audio.Queued().empty());
    EXPECT_EQ(audio.Played(), (Names{"coin", "click"}));
    // The check for repeats covers one frame only, so coin is accepted again and joins the running
    // list of played sounds.
    Audio::Play("coin");
    engine.Step(kFrame);
    EXPECT_EQ(audio.Played(), (Names{"coin", "click", "coin"})) << "the next frame plays it again";
}

TEST_F(AudioTest, AnUnknownSoundIsLoggedOnceAndNeverQueued) {
    AudioSystem audio;
    audio.Play("explosion_trebuchet");
    // The second request is there for the log: it must not add a second error.
    audio.Play("explosion_trebuchet");
    EXPECT_TRUE(audio.Queued().empty());
    EXPECT_EQ(log.Count(LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(LogType::Error, "'explosion_trebuchet'"));
}

TEST_F(AudioTest, WithoutAnAudioSystemPlayingDoesNothing) {
    Audio::Play("coin");
    engine.Step(kFrame);
    EXPECT_EQ(AudioSystem::Current(), nullptr);
}

TEST_F(AudioTest, EveryNamedSoundOfTheGameHasItsFile) {
    AudioSystem audio;
    for (const std::string& name : kProjectSounds) EXPECT_TRUE(audio.HasSound(name)) << name;
    // The kinds are spelled as the weapons name them; the helpers turn each into the file's name,
    // so this covers the conversion as well as the files.
    for (const char* kind : kWeaponKinds) {
        EXPECT_TRUE(audio.HasSound(SoundNames::Explosion(kind))) << kind;
        EXPECT_TRUE(audio.HasSound(SoundNames::Shot(kind))) << kind;
    }
    for (int count = SoundNames::kFirstComboStep; count <= SoundNames::kLastComboStep; ++count)
        EXPECT_TRUE(audio.HasSound(SoundNames::ComboStep(count))) << count;
}

TEST(SoundNames, AWeaponKindNamesItsSoundsAndACountItsComboStep) {
    struct Case {
        const char* kind;
        const char* sound;
    };
    // Capitals, spaces and underscores all have to lead to one name: the three spellings of the
    // baseball bat give the same file, and MOLOTOV is not split at every capital.
    for (const Case& c :
         {Case{"Bazooka", "explosion_bazooka"}, Case{"BaseballBat", "explosion_baseball_bat"},
          Case{"Baseball Bat", "explosion_baseball_bat"}, Case{"baseball_bat", "explosion_baseball_bat"},
          Case{"MOLOTOV", "explosion_molotov"}})
        EXPECT_EQ(SoundNames::Explosion(c.kind), c.sound) << c.kind;
    EXPECT_EQ(SoundNames::Shot("BaseballBat"), "shot_baseball_bat");
    EXPECT_EQ(SoundNames::ComboStep(2), "combo_2");
    EXPECT_EQ(SoundNames::ComboStep(30), "combo_8") << "past the top, the top step";
    // Below the first step the count is raised to it, as counts past the top are lowered to the
    // last.
    EXPECT_EQ(SoundNames::ComboStep(1), "combo_2");
}

TEST_F(AudioTest, TheMuteKeyTogglesMuteAndTheSetting) {
    AudioSystem audio({.muteKey = KeyCode::M});
    EXPECT_FALSE(audio.Muted());
    Input::QueueKey(KeyCode::M, true);
    engine.Step(kFrame);
    EXPECT_TRUE(audio.Muted());
    EXPECT_TRUE(Settings::GetBool("audio.mute"));
    Audio::Play("coin");
    engine.Step(kFrame);
    EXPECT_TRUE(audio.Played().empty()) << "muted: nothing reaches the backend";
    // The key has to come up first, so that the next key-down is a new press and toggles mute
    // back.
    Input::QueueKey(KeyCode::M, false);
    engine.Step(kFrame);
    Input::QueueKey(KeyCode::M, true);
    engine.Step(kFrame);
    EXPECT_FALSE(audio.Muted());
}

// A tone, so the test does not depend on the project's files.
void WriteWav(const std::string& path, double seconds = 0.5) {
    const int rate = 22050, n = static_cast<int>(rate * seconds);
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The size field counts everything after itself: 36 bytes of header plus two bytes a sample.
    // Half a second is 11025 samples, so 22050 bytes of data and 22086 here.
    u32(36 + n * 2);
    out << "WAVEfmt ";
    // The format block: 16 bytes long, PCM, one channel, the sample rate, bytes per second (rate
    // times two), two bytes per sample frame and 16 bits per sample.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out << "data";
    u32(n * 2);
    // A sine wave with a peak of 8000, far above the threshold of 1000 used on the output. The
    // step through a signed type matters, as converting a negative floating value straight to an
    // unsigned one is undefined.
    for (int i = 0; i < n; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.2))));
}

TEST_F(AudioTest, TheMuteSettingAndZeroVolumeKeepEverySoundFromTheMixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // SDL's mixer runs; no device is opened
    TempFolder folder;
    WriteWav(folder / "beep.wav");
    struct Case {
        const char* mute;
        const char* volume;
        bool heard;
    };
    for (const Case& c : {Case{"false", "1", true}, Case{"true", "1", false}, Case{"false", "0", false},
                          Case{"false", "0.5", true}}) {
        // Both settings are in place before the system is made, so each case tests what it picks
        // up at its start.
        Settings::Set("audio.mute", c.mute);
        Settings::Set("audio.volume", c.volume);
        AudioSystem audio({.backend = AudioBackendKind::Mixer, .soundsFolder = folder.Path()});
        ASSERT_EQ(audio.Backend(), AudioBackendKind::Mixer) << "SDL's dummy audio driver is missing";
        audio.Play("beep");
        engine.Step(kFrame);
        EXPECT_EQ(audio.ChannelsPlaying() > 0, c.heard) << "mute " << c.mute << ", volume " << c.volume;
        // The played list holds only what reached the backend, so a muted or zero-volume sound is
        // missing from it too.
        EXPECT_EQ(audio.Played().size(), c.heard ? 1u : 0u) << "mute " << c.mute << ", volume " << c.volume;
    }
}

TEST_F(AudioTest, MutingStopsWhatIsPlaying) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempFolder folder;
    WriteWav(folder / "beep.wav");
    AudioSystem audio({.backend = AudioBackendKind::Mixer, .soundsFolder = folder.Path()});
    ASSERT_EQ(audio.Backend(), AudioBackendKind::Mixer);
    audio.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(Settings::GetFloat("audio.volume"), 0.5f);
    audio.Play("beep");
    engine.Step(kFrame);
    EXPECT_GT(audio.ChannelsPlaying(), 0);
    audio.SetMuted(true);
    // No frame runs between muting and this check: the channels have to stop within the call
    // itself.
    EXPECT_EQ(audio.ChannelsPlaying(), 0);
}

// The mixer on the game's clock writing through SDL's disk driver, as fast as the test runs.
class DiskAudioTest : public AudioTest {
protected:
    TempFolder folder;
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        // Both variables have to be set before a system is opened, because SDL reads them when it
        // starts its audio driver.
        setenv("SDL_DISKAUDIOFILE", (folder / "written.raw").c_str(), 1);
        WriteWav(folder / "beep.wav", 0.25);
        WriteWav(folder / "music_hum.wav", 1.0);
    }
    void TearDown() override {
        unsetenv("SDL_DISKAUDIOFILE");
        AudioTest::TearDown();
    }
    std::unique_ptr<AudioSystem> Open() {
        auto audio = std::make_unique<AudioSystem>(AudioDefinition{
            .backend = AudioBackendKind::Mixer, .clock = AudioClock::Game, .soundsFolder = folder.Path()});
        // A non-fatal check, because the fatal kind returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_EQ(audio->Backend(), AudioBackendKind::Mixer) << "SDL's disk audio driver is missing";
        return audio;
    }
    // Closing the system lets the mixer write up to the game's time.
    DiskAudio Written(std::unique_ptr<AudioSystem>& audio) {
        // The caller's pointer is emptied here: the file is complete only once the system is gone,
        // so the read must come after it.
        audio.reset();
        DiskAudio written = DiskAudio::Read(folder / "written.raw");
        EXPECT_GE(written.mark, 0) << "no mark of game time 0";
        return written;
    }
    // The engine's frames until the real-time clock reads `seconds`.
    void RunTo(double seconds) {
        while (Time::RealtimeSinceStartup() + 1e-9 < seconds) engine.Step(1.0 / 64);
    }
};

TEST_F(DiskAudioTest, OnTheGameClockEachSoundStartsOnItsFramesSample) {
    auto audio = Open();
    const double asked[] = {0.5, 1.25};  // a sound lasts 0.25 s
    for (double at : asked) {
        // Stops one frame short, so that the step below ends on `at`. Both times are whole numbers
        // of frames of 1/64 s: 0.5 is 32 and 1.25 is 80.
        RunTo(at - 1.0 / 64);
        Audio::Play("beep");
        engine.Step(1.0 / 64);  // the frame of `at` hands it over
    }
    RunTo(2.0);
    const DiskAudio written = Written(audio);
    ASSERT_GE(written.Frames(), written.FrameAt(2.0)) << "the stream reaches the game's time";
    constexpr int64_t kChunk = 512;  // the mixer's buffer on the game clock
    for (double at : asked) {
        const int64_t due = written.FrameAt(at);
        // The search starts four buffers before the due sample, so a sound that comes too early is
        // found and fails the check below instead of being passed over.
        const std::optional<int64_t> onset = written.FirstAbove(1000, due - 4 * kChunk, due + 4 * kChunk);
        ASSERT_TRUE(onset) << "no sound near " << at << " s";
        EXPECT_GE(*onset, due) << "never before its frame";
        EXPECT_LT(*onset, due + kChunk) << "within one buffer of its frame";
    }
    EXPECT_EQ(written.Peak(0, written.FrameAt(0.5)), 0) << "silent before the first";
    // The first beep ends at about 0.75 s and the second at about 1.5 s; starting at 0.8 and 1.6
    // leaves room for the delay of up to one buffer.
    EXPECT_EQ(written.Peak(written.FrameAt(0.8), written.FrameAt(1.25)), 0) << "silent between the two";
    EXPECT_EQ(written.Peak(written.FrameAt(1.6), written.FrameAt(2.0)), 0) << "silent after the second";
}

TEST_F(DiskAudioTest, TheMusicLoopsAtItsOwnVolumeAndMuteSilencesEverything) {
    struct Case {
        const char* mute;
        const char* effects;
        const char* music;
        bool beepHeard, musicHeard;
    };
    int loudest[2] = {0, 0};  // the music at full and at half volume
    // The cases are full volume, music alone at half volume, effects alone, and everything muted,
    // so each volume is shown to leave the other alone.
    for (const Case& c : {Case{"false", "1", "1", true, true}, Case{"false", "0", "0.5", false, true},
                          Case{"false", "1", "0", true, false}, Case{"true", "1", "1", false, false}}) {
        Settings::Set("audio.mute", c.mute);
        Settings::Set("audio.volume", c.effects);
        Settings::Set("audio.musicVolume", c.music);
        auto audio = Open();
        // The clock runs on from case to case, so the times to run to are counted from here.
        const double start = Time::RealtimeSinceStartup();
        audio->PlayMusic("music_hum");
        engine.Step(1.0 / 64);
        // The music lasts one second, so by now it has been through two whole passes and is in its
        // third.
        RunTo(start + 2.5);  // past the music's end: it loops
        Audio::Play("beep");
        engine.Step(1.0 / 64);
        RunTo(start + 3.0);
        const DiskAudio written = Written(audio);
        const std::string label =
            std::string("mute ") + c.mute + ", effects " + c.effects + ", music " + c.music;
        // The beep is louder than the music, and the stream counts from this system's start.
        const int musicPeak = written.Peak(written.FrameAt(1.5), written.FrameAt(2.4));
        // The beep is handed over a frame after 2.5 s and lasts 0.25 s, to about 2.77, so this
        // window lies wholly inside it. The music's window opens after the first pass has ended
        // and closes before the beep.
        const int withBeep = written.Peak(written.FrameAt(2.55), written.FrameAt(2.7));
        EXPECT_EQ(musicPeak > 1000, c.musicHeard) << label << ": the looped music, peak " << musicPeak;
        EXPECT_EQ(withBeep > musicPeak + 1000, c.beepHeard) << label << ": the beep, peak " << withBeep;
        if (std::string(c.mute) == "true") {
            EXPECT_EQ(written.Peak(0, written.Frames()), 0) << label;
        }
        // Slot 0 takes the peak at full volume and slot 1 the one at half; cases with silent music
        // are left out, so they cannot overwrite either with zero.
        if (c.musicHeard) loudest[std::string(c.music) == "1" ? 0 : 1] = musicPeak;
    }
    // The tolerance is a tenth of the expected level: a full peak of 8000 asks for 4000, give or
    // take 400.
    EXPECT_NEAR(loudest[1], loudest[0] / 2, loudest[0] / 20) << "half the music volume, half the level";
}

}  // namespace
