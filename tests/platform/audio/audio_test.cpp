// The audio layer: the queue of requested sounds with no device, mute and volume against a
// real SDL2_mixer on SDL's dummy driver (it opens no device), the mute key, and the sound files.
#include "platform/audio/audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>

#include "platform/core/settings.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

using Names = std::vector<std::string>;

// The six explosion entries are also what SoundNames::Explosion has to return for the weapon kinds
// used below, so renaming a weapon's sound means changing both places.
const Names kProjectSounds = {"explosion_bazooka",
                              "explosion_katana",
                              "explosion_dynamite",
                              "explosion_grenade",
                              "explosion_molotov",
                              "explosion_baseball_bat",
                              "coin",
                              "purchase",
                              "level_complete",
                              "click"};

class AudioTest : public EngineTest {
protected:
    // Settings outlive a test: without the reset, a test that leaves audio.mute on would silence
    // the next one.
    void TearDown() override { Settings::Reset(); }
};

TEST_F(AudioTest, RequestsWaitForTheFramesEndAndASoundAskedTwiceInAFramePlaysOnce) {
    AudioSystem audio;
    EXPECT_EQ(audio.Backend(), AudioBackendKind::None);
    // The static call reaches the AudioSystem alive in this scope. Repeats are dropped and the
    // first request sets the place, so coin, coin, click, coin queues as coin, click.
    for (const char* name : {"coin", "coin", "click", "coin"}) Audio::Play(name);
    EXPECT_EQ(audio.Queued(), (Names{"coin", "click"}));
    EXPECT_TRUE(audio.Played().empty());
    // Played is recorded even with backend None, and it grows from frame to frame instead of being
    // cleared.
    engine.Step(kFrame);
    EXPECT_TRUE(audio.Queued().empty());
    EXPECT_EQ(audio.Played(), (Names{"coin", "click"}));
    Audio::Play("coin");
    engine.Step(kFrame);
    EXPECT_EQ(audio.Played(), (Names{"coin", "click", "coin"})) << "the next frame plays it again";
}

TEST_F(AudioTest, AnUnknownSoundIsLoggedOnceAndNeverQueued) {
    AudioSystem audio;
    audio.Play("explosion_trebuchet");
    audio.Play("explosion_trebuchet");
    EXPECT_TRUE(audio.Queued().empty());
    EXPECT_EQ(log.Count(LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(LogType::Error, "'explosion_trebuchet'"));
}

TEST_F(AudioTest, WithoutAnAudioSystemPlayingDoesNothing) {
    Audio::Play("coin");
    engine.Step(kFrame);
    // Also fails if a system from an earlier test in the same process is still registered after
    // its scope ended.
    EXPECT_EQ(AudioSystem::Current(), nullptr);
}

TEST_F(AudioTest, EveryNamedSoundOfTheGameHasItsFile) {
    AudioSystem audio;
    for (const std::string& name : kProjectSounds) EXPECT_TRUE(audio.HasSound(name)) << name;
    for (const char* kind : {"Bazooka", "Katana", "Dynamite", "Grenade", "Molotov", "BaseballBat"})
        EXPECT_TRUE(audio.HasSound(SoundNames::Explosion(kind))) << kind;
}

TEST(SoundNames, AWeaponKindNamesItsExplosion) {
    struct Case {
        const char* kind;
        const char* sound;
    };
    // A capital inside a word, a space or an underscore each give one underscore: "Baseball Bat"
    // must not get two, and the run of capitals in "MOLOTOV" must not be split.
    for (const Case& c :
         {Case{"Bazooka", "explosion_bazooka"}, Case{"BaseballBat", "explosion_baseball_bat"},
          Case{"Baseball Bat", "explosion_baseball_bat"}, Case{"baseball_bat", "explosion_baseball_bat"},
          Case{"MOLOTOV", "explosion_molotov"}})
        EXPECT_EQ(SoundNames::Explosion(c.kind), c.sound) << c.kind;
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
    // The key goes up for a frame first, so that the second press is a new one and not the first
    // still held.
    Input::QueueKey(KeyCode::M, false);
    engine.Step(kFrame);
    Input::QueueKey(KeyCode::M, true);
    engine.Step(kFrame);
    EXPECT_FALSE(audio.Muted());
}

// A short tone, so the test does not depend on the project's files.
void WriteWav(const std::string& path) {
    // Half a second of 16-bit mono: 11025 samples, 22050 bytes of data.
    const int rate = 22050, n = rate / 2;
    std::ofstream out(path, std::ios::binary);
    // Bytes go out in the host's order, which suits WAV's little-endian fields on a little-endian
    // machine.
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8 of
    // the data header make 36, plus 22050 of samples.
    u32(36 + n * 2);
    out << "WAVEfmt ";
    // Chunk length, PCM, one channel, sample rate, bytes per second, bytes per sample frame, bits
    // per sample.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out << "data";
    u32(n * 2);
    for (int i = 0; i < n; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.2))));
}

TEST_F(AudioTest, TheMuteSettingAndZeroVolumeKeepEverySoundFromTheMixer) {
    // Has to come before the AudioSystem is built, because SDL picks its driver when its audio
    // starts.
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
        // Both settings are in place before the system exists, and each case builds its own, so
        // Played starts empty.
        Settings::Set("audio.mute", c.mute);
        Settings::Set("audio.volume", c.volume);
        AudioSystem audio({.backend = AudioBackendKind::Mixer, .soundsFolder = folder.Path()});
        ASSERT_EQ(audio.Backend(), AudioBackendKind::Mixer) << "SDL's dummy audio driver is missing";
        audio.Play("beep");
        engine.Step(kFrame);
        // The tone lasts half a second, so its channel is still busy right after the step.
        EXPECT_EQ(audio.ChannelsPlaying() > 0, c.heard) << "mute " << c.mute << ", volume " << c.volume;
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
    // No step follows: muting has to halt the channels at once, not at the frame's end.
    audio.SetMuted(true);
    EXPECT_EQ(audio.ChannelsPlaying(), 0);
}

}  // namespace
